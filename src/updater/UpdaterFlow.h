#pragma once
// The updater's two pages without their screens: the licence prompt and the installation progress.
// The prompt is passed over when the agreement the bundle carries was accepted before (and is then
// committed, which stores the same hash again); otherwise Next, enabled only while the acceptance box
// is ticked, commits it. The progress page starts the installer thread; when that ends, whatever its
// outcome, the installed management tool is launched and the flow ends, which ends the application.
// Cancel or Close on the prompt ends the flow at once; the progress page offers no way out.
//
// Used on the main thread. The binding values ("true"/"false" and the model name) go to the setter
// the wizard's pages will provide.

#include "updater/UpdateBackgroundThread.h"

#include <functional>
#include <memory>
#include <string>

class UpdaterFlow : public std::enable_shared_from_this<UpdaterFlow> {
public:
    enum class Page { NotStarted, Prompt, Progress, Ended };
    using BindingSetter = std::function<void(const std::string& value, const std::string& binding)>;
    using EndHandler = std::function<void()>;

    static std::shared_ptr<UpdaterFlow> create(BindingSetter setBinding = {}, EndHandler ended = {});

    // Enters the prompt, or passes it over to the progress page when the licence hash is current.
    void start();
    // The acceptance box ticked or cleared (on the prompt only).
    void setLicenceAccepted(bool ticked);
    // Next on the prompt: with the box ticked stores the licence hash and starts the installation;
    // false (nothing happens) otherwise.
    bool next();
    // Cancel or Close: on the prompt the flow ends at once; elsewhere nothing happens.
    void cancel();

    Page page() const { return page_; }
    bool ended() const { return page_ == Page::Ended; }
    // The installer thread while the progress page runs it.
    std::shared_ptr<UpdateBackgroundThread> worker() const { return worker_; }

private:
    UpdaterFlow(BindingSetter setBinding, EndHandler ended);

    void setBinding(const char* binding, const std::string& value);
    void preparePrompt();
    void commitPrompt();
    void runProgress();
    void updateFinished(BackgroundThread* thread);
    void end();

    BindingSetter setBinding_;
    EndHandler ended_;
    Page page_ = Page::NotStarted;
    bool accepted_ = false;
    std::shared_ptr<UpdateBackgroundThread> worker_;
};
