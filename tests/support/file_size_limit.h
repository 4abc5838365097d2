#pragma once

// A disk that fills up, without root: while a FileSizeLimit lives, no file of this process can
// grow beyond the given size. A write past it fails with EFBIG (the signal that would end the
// process is ignored meanwhile), as a write onto a full disk fails with ENOSPC. Process-wide:
// use it only while the test's own thread (and the work it waits for) writes files.

#include <signal.h>
#include <sys/resource.h>

namespace korvane::testutil {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &m_oldAction);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    struct sigaction m_oldAction {};
};

}  // namespace korvane::testutil
