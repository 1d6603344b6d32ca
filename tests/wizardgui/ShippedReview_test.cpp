// The shipped screen-review file through the screen-review program, on the bundle's resources as the build lays
// them out (the resources folder, the drawn pictures beside it, each language's markup in lcid/<n>): every item and
// state is photographed in normal mode and pseudo-localized at 1.5x, and in both the layout check finds no text
// larger than its frame or leaving empty lines in it, no button title off its face, no label touching its mark, no
// view outside its window and no window larger than the screen, in mirrored Hebrew, in English and in German; the
// terminal shows the screens saved and at most one line of the toolkit's messages, whose log holds no failed
// assertion. The pictures are kept in gui-screenshots/shipped-review-<lcid>/. The program run as its README gives it,
// on the build tree's own resources folder, finds every text and picture the screens name (its pictures in
// gui-screenshots/built-resources-review-<lcid>/).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "guirobot/XvfbDisplay.h"

namespace {

namespace fs = std::filesystem;

std::string shippedReviewName(const std::string& mode, const std::string& item, const std::string& state) {
    std::string name = mode + "-" + item + "-" + state;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            c = '_';
    return name + ".png";
}

class ShippedReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
        folder_ = fs::temp_directory_path() / ("shipped-review-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        // The bundle's layout: the resources folder, the pictures beside its files, the built markup in lcid/.
        const fs::path bundle = folder_ / "resources";
        fs::create_directories(bundle);
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::copy(RS_SOURCE_RESOURCES, bundle, options);
        fs::copy(RS_PICTURES_DIR, bundle, options);
        fs::copy(fs::path(RS_BUILT_RESOURCES) / "lcid", bundle / "lcid", options);
    }
    void TearDown() override { fs::remove_all(folder_); }

    struct Run {
        int status = -1;
        std::string output;
    };
    Run review(const std::string& options, const fs::path& shots) const {
        const fs::path bundle = folder_ / "resources";
        return review(options, bundle, bundle / "showall.xml", shots);
    }
    Run review(const std::string& options, const fs::path& resources, const fs::path& reviewFile,
               const fs::path& shots) const {
        // Neither the sanitizers' list of the suppressions used nor their warnings ("==<pid>==...") are the
        // program's output.
        const std::string command = std::string("env LSAN_OPTIONS=print_suppressions=0:suppressions=") +
                                    RS_LSAN_SUPPRESSIONS + " '" + RS_WIZARD_REVIEW + "' " + options + " '" +
                                    resources.string() + "' '" + reviewFile.string() + "' '" + shots.string() +
                                    "' 2>&1";
        Run run;
        FILE* child = popen(command.c_str(), "r");
        if (!child)
            return run;
        char buffer[512];
        std::string all;
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, child))
            all.append(buffer, n);
        const int status = pclose(child);
        static const std::regex sanitizer(R"(^==\d+==.*)");
        std::istringstream lines(all);
        for (std::string line; std::getline(lines, line);)
            if (!std::regex_match(line, sanitizer))
                run.output += line + "\n";
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    // Every item and state of the shipped file, in both modes (the file keeps one element to a line).
    std::set<std::string> expectedShots() const {
        std::set<std::string> names;
        std::ifstream file(folder_ / "resources" / "showall.xml");
        std::string line;
        std::string item;
        const auto nameIn = [](const std::string& text) {
            const std::size_t at = text.find("Name=\"") + 6;
            return text.substr(at, text.find('"', at) - at);
        };
        while (std::getline(file, line)) {
            if (line.find("<Item ") != std::string::npos)
                item = nameIn(line);
            else if (line.find("</Item>") != std::string::npos)
                item.clear();
            else if (!item.empty() && line.find("<State ") != std::string::npos)
                for (const char* mode : {"normal", "pseudo-1.5x"})
                    names.insert(shippedReviewName(mode, item, nameIn(line)));
        }
        return names;
    }

    fs::path folder_;
};

class ShippedReviewLanguages : public ShippedReviewTest, public ::testing::WithParamInterface<const char*> {};

// Mirrored Hebrew, English and German, as shipped and lengthened by half: every screen photographed, every text and
// control fitting, every window within the screen.
TEST_P(ShippedReviewLanguages, EveryScreenIsPhotographedAndFits) {
    const std::string lcid = GetParam();
    const std::set<std::string> expected = expectedShots();
    // Every page of the wizard's content file, the prompts and sheets among them.
    ASSERT_GT(expected.size(), 2u * 31u);
    const fs::path shots = fs::path(RS_BINARY_DIR) / "gui-screenshots" / ("shipped-review-" + lcid);
    fs::remove_all(shots);
    const Run run = review("--lcid " + lcid + " --check-layout", shots);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("layout:"), std::string::npos) << run.output;
    // The terminal holds the screens saved and at most one line of the toolkit's messages; the log beside the
    // screens keeps them, and no assertion failed.
    const fs::path log = shots / "wizard-review.log";
    std::size_t saved = 0;
    std::vector<std::string> others;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(shots.string() + "/") && line.ends_with(".png"))
            ++saved;
        else
            others.push_back(line);
    }
    EXPECT_EQ(saved, expected.size()) << run.output;
    EXPECT_LE(others.size(), 1u) << run.output;
    for (const std::string& line : others)
        EXPECT_TRUE(line.starts_with("wizard-review: ") &&
                    line.find(" of the toolkit, in " + log.string() + "; the first: ") != std::string::npos)
            << line;
    std::ifstream in(log);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept.find("Assertion failure"), std::string::npos) << kept;
    std::set<std::string> taken;
    for (const auto& entry : fs::directory_iterator(shots))
        if (entry.path() != log)
            taken.insert(entry.path().filename().string());
    EXPECT_EQ(taken, expected);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedReviewLanguages, ::testing::Values("1037", "1031", "1033"),
                         [](const auto& info) { return std::string("lcid") + info.param; });

class BuiltResourcesReview : public ShippedReviewTest, public ::testing::WithParamInterface<const char*> {};

// The program on the build tree's own resources folder and the repository's review file, as its README runs it (in
// the language of the moment and with --lcid): every button's and page's text comes from the language's string
// table and every button has its picture, so the review file finds every value it names and the toolkit reports no
// failure.
TEST_P(BuiltResourcesReview, TheBuildsResourcesFolderShowsTheRealTexts) {
    const std::string lcid = GetParam();
    const fs::path shots =
        fs::path(RS_BINARY_DIR) / "gui-screenshots" / ("built-resources-review-" + (lcid.empty() ? "default" : lcid));
    fs::remove_all(shots);
    const Run run = review(lcid.empty() ? "" : "--lcid " + lcid, RS_BUILT_RESOURCES,
                           fs::path(RS_SOURCE_RESOURCES) / "showall.xml", shots);
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream in(shots / "wizard-review.log");
    std::size_t notFound = 0;
    std::size_t noPicture = 0;
    std::size_t failures = 0;
    std::string first;
    for (std::string line; std::getline(in, line);) {
        if (line.find("*** Assertion failure in") != std::string::npos)
            ++failures;
        else if (line.find("Value not found") != std::string::npos && notFound++ == 0)
            first = line;
        else if (line.find("imageURL is nil") != std::string::npos)
            ++noPicture;
    }
    EXPECT_EQ(notFound, 0u) << first;
    EXPECT_EQ(noPicture, 0u);
    EXPECT_EQ(failures, 0u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Readme, BuiltResourcesReview, ::testing::Values("", "1031", "1037"), [](const auto& info) {
    return *info.param ? std::string("lcid") + info.param : std::string("default");
});

} // namespace
