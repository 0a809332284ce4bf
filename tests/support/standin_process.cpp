#include "standin_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "test_files.h"
#include "wait_until.h"

StandInProcess::StandInProcess(const std::vector<std::string>& options, const std::string& portFile) {
    std::vector<std::string> args = {"python3", std::string(LUMORA_SOURCE_DIR) + "/tools/standin_service.py",
                                     "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(portFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) dup2(out, STDOUT_FILENO);
        execvp("python3", argv.data());
        _exit(127);
    }
    if (pid_ < 0) return;
    // Until the service names its port, or it has ended without doing so.
    waitUntil(
        [&] {
            const std::string text = readFile(portFile);
            if (text.rfind("PORT ", 0) == 0 && text.find('\n') != std::string::npos) port_ = std::atoi(text.c_str() + 5);
            if (port_ != 0) return true;
            if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
            pid_ = -1;   // ended, and reaped
            return true;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(20));
}

StandInProcess::~StandInProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}
