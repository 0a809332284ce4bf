// The built program started as a user would: what it says and the status it ends with
// when it cannot open its window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int status = -1;   // as waitpid reports it
    std::string out, err;
};

// Reads `fd` to its end.
std::string drain(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) text.append(buf, (size_t)n);
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    return text;
}

// Runs `program` with the environment of the test less the variables named in `drop`,
// its standard output and error collected through pipes.
Outcome runWithout(const std::string& program, const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool keep = true;
        for (const auto& name : drop)
            if (entry.compare(0, name.size() + 1, name + "=") == 0) keep = false;
        if (keep) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    Outcome run;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    // Standard error is small here; read it after standard output reaches its end.
    run.out = drain(outPipe[0]);
    run.err = drain(errPipe[0]);
    close(outPipe[0]);
    close(errPipe[0]);
    while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

TEST(ProgramLaunch, WithoutADisplayItSaysSoOnStandardErrorAndEndsWithAFailure) {
    const std::string program = std::string(LUMORA_BINARY_DIR) + "/lumora";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << "no program at " << program;

    const Outcome run = runWithout(program, {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by a signal, status " << run.status << "\n" << run.err;
    EXPECT_NE(WEXITSTATUS(run.status), 0) << "a program that cannot open its window must not report success";
    EXPECT_NE(WEXITSTATUS(run.status), 127) << "the program did not start";
    EXPECT_NE(run.err.find("[ error ] ofRunApp: cannot open an OpenGL 2.1 window\n"), std::string::npos)
        << "standard error:\n" << run.err;
    EXPECT_EQ(run.out.find("cannot open"), std::string::npos) << "the failure belongs on standard error";
}

}  // namespace
