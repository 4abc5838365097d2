// Linked into every test program: before main() runs, the program gets a fresh folder of its
// own as KORVANE_HOME (settings, profiles, logs, caches and downloads all fall under it) and is
// kept away from the system keyring. A test program run by hand therefore never reads or
// writes the user's real configuration, whatever the environment it was started from; the
// folder is removed when the program exits. Tests that need a folder of their own set
// KORVANE_HOME themselves on top of this.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kMarker = "KORVANE_TEST_PRIVATE_HOME";

class PrivateHome {
public:
    PrivateHome() {
        // A test program started by another one (a second copy, a killed child) shares the
        // folder of the program that started it, which alone removes it.
        const char* inherited = std::getenv(kMarker);
        const char* home = std::getenv("KORVANE_HOME");
        if (inherited != nullptr && home != nullptr && std::string(inherited) == home) {
            return;
        }
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) {
            base = "/tmp";
        }
        std::string pattern = (base / "korvane-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("korvane tests: cannot create a private KORVANE_HOME");
            std::abort();
        }
        m_folder = pattern;
        ::setenv("KORVANE_HOME", m_folder.c_str(), 1);
        ::setenv(kMarker, m_folder.c_str(), 1);
        ::setenv("KORVANE_NO_KEYRING", "1", 1);
    }
    ~PrivateHome() {
        if (m_folder.empty()) {
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::string m_folder;
};

const PrivateHome kPrivateHome;

}  // namespace
