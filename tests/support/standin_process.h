#pragma once
// The stand-in web service (tools/standin_service.py) as a child process of a test. It
// names its port in its first line of output ("PORT <n>"); the constructor waits for that
// line, and the destructor ends the service.
#include <sys/types.h>

#include <string>
#include <vector>

class StandInProcess {
public:
    // options: the service's own options (certificate, credentials, documents, modes);
    // portFile: where its standard output goes.
    StandInProcess(const std::vector<std::string>& options, const std::string& portFile);
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    int port() const { return port_; }   // 0 when it did not start
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};
