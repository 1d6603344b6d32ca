#pragma once
// What the DSL pages share: the worker's answer values as numbers, the list rows the region and provider
// pages build, and the DSL settings page's line boxes, which the region and provider pages fill from the
// chosen provider. The worker itself, its switches and texts, and the switch text of a binding are the page
// base's (SetupWizardState). Main thread only.

#include "engine/DslIspSettings.h"
#include "wizard/state/WizardState.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SetupWizardState;
class VazavevAduroroThreadObject;
class ZinqElement;

namespace dslpages {

// The values of the current run's worker (SetupWizardState::worker()).
// A worker value as a whole number: a number, or a text that is one; none otherwise or when absent.
std::optional<long long> numberValue(const std::any& value);
std::optional<long long> workerNumber(const std::string& key);
bool workerHas(const std::string& key);
void setWorkerNumber(long long value, const std::string& key);
void removeWorkerValue(const std::string& key);

bool hasElementId(const std::shared_ptr<ZinqElement>& element, const char* id);

// A box's "Text"; empty without the box.
std::string boxText(const std::shared_ptr<ZinqElement>& box);
// The boxes of the line and of the addresses hold numbers: a pasted or typed text with anything else is
// refused as a whole.
bool onlyDigits(const std::string& text);

// A region or provider list: the list box emptied, then one "Text" row per entry, made by the page's
// parser, keeping its entry; laid out left to right and aligned right when the page's language is
// written right to left.
void clearListRows(const std::shared_ptr<ZinqElement>& list);
void addListRow(wizard::WizardState& page, const std::shared_ptr<ZinqElement>& list, const std::string& text,
                std::shared_ptr<void> entry);
// The entry kept by the selected row; none without a selection.
std::shared_ptr<void> selectedEntry(const std::shared_ptr<ZinqElement>& list);
// The check box "not in the list" disables the list; Next needs a row or the check box.
void applyListCheckBox(const std::shared_ptr<ZinqElement>& list, const std::shared_ptr<ZinqElement>& checkBox);
bool listOrCheckBoxChosen(const std::shared_ptr<ZinqElement>& list, const std::shared_ptr<ZinqElement>& checkBox);

// The provider's line and type to the worker, and its line into the DSL settings page's boxes.
void applyProvider(wizard::WizardState& page, const DslIspSettings& provider);

} // namespace dslpages
