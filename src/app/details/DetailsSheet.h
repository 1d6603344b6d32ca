#pragma once
// The error-details sheet: what support needs to hear about a failed set-up (the error code and text,
// the set-up key's model and serial number, the Mac's system and the application's version) and, loaded
// from the router in the background, the router's model description, firmware, WAN connection type and
// addresses and the Mac's own address towards it. A value that is not known (no serial number on the set-up key, a
// router that did not tell) reads "unknown" in the page's language, never an empty row. The user can copy the whole
// list as text.
//
// DetailsSheet owns the sheet and is the host of its markup ("ErrorDetails.zinq"); LoadDetailsThread
// asks the router off the main thread. A router call may hold the process-wide call lock for up to its
// 120 s time-out: the sheet never waits for the loader, so it stays usable meanwhile and Cancel closes it
// at once (the loader is told to stop and its late results go nowhere).
//
// Main thread only, apart from the loader's run().

#include "services/BackgroundThread.h"
#include "zinq/host/ZinqHost.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace wizard {
class TeskSheet;
class WizardState;
} // namespace wizard

inline constexpr const char* kErrorDetailsMarkup = "ErrorDetails";

class LoadDetailsThread : public BackgroundThread {
public:
    struct Details {
        std::optional<std::string> modelDescription;
        std::optional<std::string> firmwareVersion;
        std::optional<std::string> encapsulationType;
        std::optional<std::string> wanIPAddress;
        std::optional<std::string> lanIPAddress;
        std::optional<std::string> computerIPAddress;
    };

    ~LoadDetailsThread() override;

    // The base start, then "TERM" cleared.
    void start(const std::shared_ptr<void>& delegate, Callback callback);
    // While running: "TERM" set and the thread abandoned, so no callback follows. Never waits.
    void terminate();
    // True only while running with "TERM" set.
    bool isTERM() const;
    // What the run found so far (complete once the callback runs).
    Details details() const;

protected:
    void run() override;
    void keep(std::optional<std::string> Details::*field, std::string value);

private:
    mutable std::mutex detailsLock_;
    Details details_;
    std::atomic<bool> term_{false};
};

class DetailsSheet : public ZinqHost, public std::enable_shared_from_this<DetailsSheet> {
public:
    // Sent to the page when the sheet is cancelled, with the control that closed it.
    using Callback = std::function<void(const std::shared_ptr<ZinqElement>&)>;
    // Makes the loader once the sheet is on screen (tests give their own).
    using LoaderFactory = std::function<std::shared_ptr<LoadDetailsThread>()>;

    // Shows the sheet over the page's wizard window; it keeps itself alive until it has closed (and its
    // loader, if still running then, has been told to stop). None when the sheet could not be made.
    static std::shared_ptr<DetailsSheet> showDetailsSheetForState(const std::shared_ptr<wizard::WizardState>& state,
                                                                  Callback callback,
                                                                  const std::optional<std::string>& errorCode,
                                                                  const std::optional<std::string>& errorDescription);
    static std::shared_ptr<DetailsSheet> showDetailsSheetForState(const std::shared_ptr<wizard::WizardState>& state,
                                                                  Callback callback) {
        return showDetailsSheetForState(state, std::move(callback), std::nullopt, std::nullopt);
    }
    static void setLoaderFactory(LoaderFactory factory);
    // The sheet open now, if any (the last one shown).
    static std::shared_ptr<DetailsSheet> openSheet();

    DetailsSheet(std::shared_ptr<wizard::WizardState> state, Callback callback, std::optional<std::string> code,
                 std::optional<std::string> description);
    ~DetailsSheet() override;

    const std::shared_ptr<wizard::TeskSheet>& sheet() const { return sheet_; }
    bool loading() const { return loadThread_ != nullptr; }
    // The text of the "DetailsGrid" rows, one line each; put on the general pasteboard. Final (and kept)
    // once the loader has finished.
    void copyDetailsToClipBoard();
    // An element's text for the copy: none when hidden or collapsed; a text's Text; the non-empty texts
    // of its children, each followed by a space.
    static std::optional<std::string> pullStringFromElement(const std::shared_ptr<ZinqElement>& element);

    // ZinqHost.
    std::optional<std::vector<std::string>> resourcesURLs() override;
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    std::optional<std::string> resolveBinding(const std::string& name) override;
    void controlHit(const std::shared_ptr<ZinqElement>& element) override;
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>&) override {}
    bool handleKeystroke(const std::string&, const std::shared_ptr<ZinqElement>&) override { return false; }
    bool canElement(const std::shared_ptr<ZinqElement>&, const std::string&) override { return true; }
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>&) override { return true; }
    void scheduleUpdate() override;

private:
    bool show();
    void shown();
    void loadingFinished(BackgroundThread* thread);
    void finished();
    void setSheetBinding(const std::string& value, const std::string& name);
    // The value, or the page's language's "unknown" where there is none (or it is empty).
    std::string known(const std::optional<std::string>& value) const;
    std::shared_ptr<ZinqHost> controllerHost() const;

    std::shared_ptr<LoadDetailsThread> loadThread_;
    std::shared_ptr<wizard::TeskSheet> sheet_;
    std::shared_ptr<wizard::WizardState> state_;
    Callback callback_;
    std::optional<std::string> code_;
    std::optional<std::string> description_;
    std::optional<std::string> cachedDetails_;
    std::shared_ptr<DetailsSheet> keepAlive_;
    std::uint64_t shownObserver_ = 0;
    std::uint64_t closedObserver_ = 0;
};
