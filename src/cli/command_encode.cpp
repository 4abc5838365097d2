/*
 * Implements the encode command, which prints the encoded polyline of one coordinate text. Without
 * --pairs, the text is a flat lng,lat list handed to encodePointsEx. With --pairs, it is a
 * semicolon-separated list handed to encodePoints with true as the second argument.
 */
#include "cli/arguments.h"
#include "cli/commands.h"
#include "core/polyline.h"

namespace korvane::cli {
namespace {

class EncodeCommand final : public Command {
public:
    std::string_view name() const override { return "encode"; }
    std::string_view summary() const override { return "encode coordinates as an encoded polyline"; }
    std::string usage() const override {
        return "Usage: korvane-cli encode [--pairs] TEXT\n"
               "Prints the encoded polyline of TEXT, backslashes doubled.\n"
               "  TEXT         lng,lat,lng,lat,... (an area coordinate string); every pair is written\n"
               "  --pairs TEXT lng,lat;lng,lat;... ; pairs with a coordinate of 0 or less are skipped\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--pairs", false}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(1, "TEXT");
        // --pairs is a flag without a value, so TEXT stays the single positional argument in both
        // forms.
        m_pairs = arguments.has("--pairs");
        m_text = arguments.positional()[0];
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        out << (m_pairs ? encodePoints(m_text, true) : encodePointsEx(m_text)) << '\n';
    }

private:
    bool m_pairs = false;
    std::string m_text;
};

}  // namespace

std::unique_ptr<Command> makeEncodeCommand() {
    return std::make_unique<EncodeCommand>();
}

}  // namespace korvane::cli
