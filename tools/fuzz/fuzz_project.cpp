// libFuzzer target: decode_project on arbitrary bytes must never crash, hang or allocate without
// bound, must give a reason whenever it refuses, and whatever it accepts must write back to bytes
// that read again to the same record.

#include "project/project_file.h"
#include "project/project_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz_project: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 24)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    pelmora::ProjectRecord record;
    QString error;
    if (!pelmora::decode_project(bytes, &record, &error)) {
        if (error.isEmpty())
            fault("refused without a reason");
        return 0;
    }
    const QByteArray encoded = pelmora::encode_project(record);
    pelmora::ProjectRecord again;
    if (!pelmora::decode_project(encoded, &again, &error))
        fault("cannot read what it wrote");
    if (pelmora::encode_project(again) != encoded)
        fault("a second round trip changed the bytes");
    (void)pelmora::project_to_json(record, true);
    return 0;
}
