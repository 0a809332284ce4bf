#pragma once
// Downloads without a network or a curl: the download's fetcher seam writes answers given
// as text or as files, and the program's own download steps run until it ends. For
// tests and benchmarks alike (header only).
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Download.h"
#include "ofApp.h"
#include "wait_until.h"

// Each fetch writes its text (nullopt: nothing, as a child that left an empty file).
inline download::Fetcher fetcherOfText(std::optional<std::string> satcat, std::optional<std::string> tle) {
    return [satcat, tle](download::Fetch which, int output) -> std::string {
        const std::optional<std::string>& text = which == download::Fetch::Catalogue ? satcat : tle;
        for (size_t done = 0; text && done < text->size();) {
            const ssize_t n = write(output, text->data() + done, text->size() - done);
            if (n <= 0) return "the answer could not be written";
            done += (size_t)n;
        }
        return "";
    };
}

// Each fetch copies its file.
inline download::Fetcher fetcherOfFiles(std::string satcatPath, std::string tlePath) {
    return [satcatPath, tlePath](download::Fetch which, int output) -> std::string {
        const std::string& path = which == download::Fetch::Catalogue ? satcatPath : tlePath;
        const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (in < 0 || fstat(in, &st) != 0) return "cannot read " + path;
        off_t at = 0;
        while (at < st.st_size && sendfile(output, in, &at, (size_t)(st.st_size - at)) > 0) {}
        close(in);
        return at == st.st_size ? "" : "cannot copy " + path;
    };
}

// A download requested as the start screen's button does, served by `fetcher`, with the
// request taken as the frame's update takes it; the download's own steps then run as
// the frames would run them (without the rest of the frame).
inline void requestDownloadWith(ofApp& app, download::Fetcher fetcher) {
    app.startScreen.isDownloadRequested = true;
    app.download.setFetcher(std::move(fetcher));
    app.resetDownloadVars();
    app.download.setFetcher(nullptr);   // a later download uses curl again
    app.resetupDownloadVarsOnce = true;
}

// The download's steps until it has ended (in success or failure); false on time-out.
inline bool runDownloadSteps(ofApp& app, std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
    return waitUntil(
        [&app] {
            if (app.startScreen.isDownloadRequested) app.updateDownloadStep();
            return !app.startScreen.isDownloadRequested;
        },
        timeout);
}

// A whole download run by the Download object alone (no frames): both fetches asked for in
// turn, until it has loaded or failed. The last report, with every line said on the way;
// an empty report with a failure "timed out" when it did not end. The download is left
// as it ended (finish or cancel it).
inline download::DownloadReport runWholeDownload(download::Download& download,
                                                 const download::DownloadSettings& settings) {
    using namespace download;
    download.start(settings);
    DownloadReport report;
    std::vector<std::string> lines;
    auto until = [&](const std::function<bool()>& done) {
        return waitUntil(
            [&] {
                DownloadReport step = download.step();
                lines.insert(lines.end(), step.lines.begin(), step.lines.end());
                const bool ended0 = report.ended[0] || step.ended[0];
                report = std::move(step);
                report.ended[0] = ended0;
                return done() || !report.failure.empty();
            },
            std::chrono::seconds(60));
    };
    download.startFetch(Fetch::Catalogue);
    if (!until([&] { return report.ended[0]; })) report.failure = "timed out";
    if (report.failure.empty()) {
        download.startFetch(Fetch::ElementSets);
        if (!until([&] { return report.loaded != nullptr; })) report.failure = "timed out";
    }
    if (report.loaded) lines.insert(lines.end(), report.loaded->lines.begin(), report.loaded->lines.end());
    report.lines = std::move(lines);
    return report;
}
