#pragma once

// Runs pelmora-cli as a separate process on the fixtures of tests/data.

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

struct Run {
    int status = -1; // -1: the process did not end normally
    QByteArray out;
    QByteArray err;
};

// A child whose files cannot grow past a limit: writes beyond it fail as on a full disk.
class LimitedProcess : public QProcess {
public:
    explicit LimitedProcess(rlim_t file_size_limit) : limit_(file_size_limit) {}

protected:
    void setupChildProcess() override {
        if (limit_ == RLIM_INFINITY)
            return;
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limit_, limit_};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlim_t limit_;
};

inline Run run_program(const QString& program, const QStringList& arguments, rlim_t file_size_limit = RLIM_INFINITY) {
    LimitedProcess process(file_size_limit);
    process.setWorkingDirectory(QStringLiteral(PELMORA_TEST_DATA));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline Run run_cli(const QStringList& arguments, rlim_t file_size_limit = RLIM_INFINITY) {
    return run_program(QStringLiteral(PELMORA_CLI), arguments, file_size_limit);
}
