// libFuzzer target: SpeakerMap::from_csv on arbitrary bytes must never crash, hang or allocate
// without bound, must give a reason whenever it refuses, and whatever it accepts must write back
// to a file that reads again to the same map.

#include "analysis/speaker_map.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz_speaker_map: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 24)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    pelmora::SpeakerMap map;
    QString error;
    if (!pelmora::SpeakerMap::from_csv(bytes, &map, &error)) {
        if (error.isEmpty())
            fault("refused without a reason");
        if (!map.empty())
            fault("a refused file changed the map");
        return 0;
    }
    const QByteArray written = map.to_csv();
    pelmora::SpeakerMap again;
    if (!pelmora::SpeakerMap::from_csv(written, &again, &error))
        fault("cannot read what it wrote");
    if (again != map)
        fault("a round trip changed the map");
    if (again.to_csv() != written)
        fault("a second round trip changed the bytes");
    return 0;
}
