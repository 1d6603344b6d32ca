// The screen-review program on the private display: a small test wizard and review file give one PNG per item,
// state and mode in the folder named on the command line; a state whose name cannot go into a lookup is
// reported and the others still saved; the toolkit's console lines go to a log in that folder and one line on the
// terminal; bad arguments are a usage error.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
#include "wizard/WizardHostTestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const kReview = R"(<?xml version="1.0" encoding="utf-8"?>
<ShowAll>
  <Item Name="Welcome" ResourceId="Welcome.zinq">
    <State Name="Plain"><SetPage PageId="PaneOne"/></State>
    <State Name="Asking"><SetPage PageId="PaneTwo"/><AddSubItem SubItem="Ask.zinq" ContainerId="PopupContainer"/></State>
  </Item>
  <Item Name="Third page" ResourceId="Welcome.zinq">
    <State Name="Only"><SetProperty TargetId="PaneThree" Property="Visible" Value="true"/></State>
  </Item>
</ShowAll>
)";

struct ReviewRun {
    int status = -1;
    std::string output;
};

class ScreenReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
        folder_ = fs::temp_directory_path() / ("wizard-review-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "resources");
        write("resources/TeskDialogFrame.zinq", wizardtest::kWizardFrameMarkup);
        write("resources/Welcome.zinq", wizardtest::kWizardContentMarkup);
        write("resources/Ask.zinq",
              R"(<TeskDialog><Text Text="Leave the set-up now?" FontSize="16"/>)"
              R"(<Button KnownButton="Ok" MinWidth="80" MinHeight="24" BackgroundColor="#404040"/>)"
              R"(</TeskDialog>)");
    }
    void TearDown() override { fs::remove_all(folder_); }
    void write(const std::string& name, const std::string& contents) const {
        std::ofstream(folder_ / name, std::ios::binary) << contents;
    }
    // The program's terminal output: standard output and error together, with neither the sanitizers' list of the
    // suppressions used nor their warnings ("==<pid>==...") in the sanitizer build.
    ReviewRun review(const std::string& arguments) const {
        const std::string command = std::string("env LSAN_OPTIONS=print_suppressions=0:suppressions=") +
                                    RS_LSAN_SUPPRESSIONS + " '" + RS_WIZARD_REVIEW + "' " + arguments + " 2>&1";
        ReviewRun run;
        FILE* child = popen(command.c_str(), "r");
        if (!child)
            return run;
        char buffer[256];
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
    std::string arguments(const std::string& reviewName) const {
        return "'" + (folder_ / "resources").string() + "' '" + (folder_ / reviewName).string() + "' '" +
               (folder_ / "shots").string() + "'";
    }
    // The pictures saved (the toolkit's log may lie beside them).
    std::set<std::string> shots() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_ / "shots"))
            if (entry.path().extension() == ".png")
                names.insert(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

TEST_F(ScreenReviewTest, EveryItemAndStateIsSavedInNormalAndPseudoLocalizedMode) {
    write("review.xml", kReview);
    const ReviewRun run = review(arguments("review.xml"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::set<std::string> expected = {"normal-Welcome-Plain.png",       "normal-Welcome-Asking.png",
                                            "normal-Third_page-Only.png",     "pseudo-1.5x-Welcome-Plain.png",
                                            "pseudo-1.5x-Welcome-Asking.png", "pseudo-1.5x-Third_page-Only.png"};
    EXPECT_EQ(shots(), expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        GError* error = nullptr;
        GdkPixbuf* shot = gdk_pixbuf_new_from_file((folder_ / "shots" / name).c_str(), &error);
        ASSERT_NE(shot, nullptr) << (error ? error->message : "");
        EXPECT_GT(gdk_pixbuf_get_width(shot), 100);
        EXPECT_GT(gdk_pixbuf_get_height(shot), 100);
        g_object_unref(shot);
    }
    // The lengthened words change the picture.
    EXPECT_NE(fs::file_size(folder_ / "shots" / "normal-Welcome-Plain.png"),
              fs::file_size(folder_ / "shots" / "pseudo-1.5x-Welcome-Plain.png"));
}

TEST_F(ScreenReviewTest, AStateThatCannotBeLookedUpIsReportedAndTheOthersAreSaved) {
    std::string withApostrophe = kReview;
    withApostrophe.replace(withApostrophe.find(R"(Name="Only")"), 11, R"(Name="Tom's")");
    write("review.xml", withApostrophe);
    const ReviewRun run = review(arguments("review.xml"));
    EXPECT_EQ(run.status, 5) << run.output;
    EXPECT_NE(run.output.find("Third page / Tom's cannot be looked up"), std::string::npos) << run.output;
    EXPECT_EQ(shots().size(), 4u);
}

// The terminal shows the run's own lines only: each screen saved, then one line summing up the toolkit's messages
// (here values the review file sets from string-table entries it lacks), which the log in the output folder keeps
// whole, this run's alone.
TEST_F(ScreenReviewTest, TheToolkitsMessagesGoToTheLogAndOneLineSumsThemUp) {
    // Two values the review cannot find (no string table here), set in every state shown.
    std::string withMessages = kReview;
    const std::string top = "<ShowAll>";
    withMessages.replace(withMessages.find(top), top.size(),
                         top + R"(<SetExpression Name="Greeting" StringTableValue="Greeting"/>)"
                               R"(<SetExpression Name="Farewell" StringTableValue="Farewell"/>)");
    write("review.xml", withMessages);
    const ReviewRun run = review(arguments("review.xml"));
    ASSERT_EQ(run.status, 0) << run.output;

    const fs::path log = folder_ / "shots" / "wizard-review.log";
    std::vector<std::string> saved, others;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        (line.starts_with((folder_ / "shots").string() + "/") && line.ends_with(".png") ? saved : others)
            .push_back(line);
    EXPECT_EQ(saved.size(), 6u) << run.output;
    ASSERT_EQ(others.size(), 1u) << run.output;
    const std::string summary = others.front();
    EXPECT_TRUE(summary.starts_with("wizard-review: ")) << summary;
    EXPECT_NE(summary.find(" messages of the toolkit, in " + log.string() +
                           "; the first: Value not found for expression: 'Greeting'"),
              std::string::npos)
        << summary;
    // Both values in each of the six screens.
    EXPECT_GE(std::atoi(summary.c_str() + std::string("wizard-review: ").size()), 12) << summary;
    std::ifstream in(log);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : {"Greeting", "Farewell"})
        EXPECT_NE(kept.find(std::string("Value not found for expression: '") + name + "'"), std::string::npos) << kept;

    // Without those values the next run's log holds none of them: it is that run's alone.
    write("review.xml", kReview);
    const ReviewRun again = review(arguments("review.xml"));
    ASSERT_EQ(again.status, 0) << again.output;
    std::ifstream next(log);
    const std::string keptNext((std::istreambuf_iterator<char>(next)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptNext.find("Greeting"), std::string::npos) << keptNext;
}

TEST_F(ScreenReviewTest, BadArgumentsAreAUsageError) {
    struct Case {
        std::string arguments;
        const char* says;
    };
    write("review.xml", kReview);
    // A folder laid out as the repository's own: the markup in "markup", the string tables in "lcid/<n>".
    fs::create_directories(folder_ / "sources" / "markup");
    fs::create_directories(folder_ / "sources" / "lcid" / "1033");
    write("sources/markup/TeskDialogFrame.zinq", wizardtest::kWizardFrameMarkup);
    write("sources/markup/Welcome.zinq", wizardtest::kWizardContentMarkup);
    write("sources/lcid/1033/resource_strings.dyv", "<Strings/>");
    const std::string sources = "'" + (folder_ / "sources").string() + "' '" + (folder_ / "review.xml").string() +
                                "' '" + (folder_ / "shots").string() + "'";
    const Case cases[] = {
        {"", "usage: wizard-review"},
        {arguments("missing.xml"), "no review file at"},
        {sources, "holds no TeskDialogFrame.zinq (at its top or in lcid/<n>): give the build tree's resources folder "
                  "(build/resources after ./run)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ReviewRun run = review(c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // One line, and nothing shown or saved.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_FALSE(fs::exists(folder_ / "shots"));
    }
}

} // namespace
