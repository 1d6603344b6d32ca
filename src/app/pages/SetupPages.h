#pragma once
// The set-up wizard's pages, one row each, made from the one table of the pages (SetupPages.def): the page
// class's name, the page's identifier, the pane it shows in "VazavevAduroro.zinq" (the class name without
// "State") and how a page of the class is made. The page directory makes the wizard's pages from it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SetupWizardState;

struct SetupPage {
    using Maker =
        std::function<std::shared_ptr<SetupWizardState>(const std::string& identifier, const std::string& pane)>;

    std::string className;
    std::string identifier;
    std::string pane;
    // A page of the class with that identifier, showing that pane.
    Maker make;
};

// The 31 pages in the directory's order.
const std::vector<SetupPage>& SetupPageTable();
// The row of the page with that identifier; none for another identifier.
const SetupPage* SetupPageWithIdentifier(const std::string& identifier);
// The pane a page class shows: its name without the ending "State".
std::string SetupPagePane(const std::string& className);
