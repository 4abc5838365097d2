/*
 * Implements the cache command. It accepts exactly one positional word, clear-web, then calls
 * ResponseCache::clear and prints the count that call returns. setup checks the word before run
 * acts, so a wrong word fails without touching the cache.
 */
#include "cli/arguments.h"
#include "cli/commands.h"
#include "services/response_cache.h"

namespace korvane::cli {
namespace {

class CacheCommand final : public Command {
public:
    std::string_view name() const override { return "cache"; }
    std::string_view summary() const override { return "clear the cached web-service answers"; }
    std::string usage() const override {
        return "Usage: korvane-cli cache clear-web\n"
               "Removes every cached answer of the place services (POI search, geocoding, place\n"
               "suggestions) from <data folder>/cache/web and prints how many were removed. The\n"
               "answers are kept for ever otherwise; clearing makes the next lookups ask again.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {});
        // Help is checked before the word, so --help succeeds even when the word is wrong or
        // missing.
        if (arguments.help()) {
            return false;
        }
        // The count is checked first, so the read of index 0 below always has an element.
        arguments.expectPositional(1, "clear-web");
        if (arguments.positional()[0] != "clear-web") {
            throw UsageError("unknown cache action '" + arguments.positional()[0] + "' (expected clear-web)");
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        const int removed = ResponseCache::clear();
        out << removed << " cached web-service answers removed\n";
    }
};

}  // namespace

std::unique_ptr<Command> makeCacheCommand() {
    return std::make_unique<CacheCommand>();
}

}  // namespace korvane::cli
