#pragma once
// The updater's two pages. The licence prompt is passed over when the agreement the bundle carries was
// accepted before (and is committed all the same, which stores the same hash again); otherwise Next,
// enabled only while the acceptance box is ticked, commits it and so stores the agreement's hash. The
// progress page runs the installer thread with no way out of the page; when the bundle is installed it
// launches the installed management tool and ends the wizard, which ends the application. When the
// installation fails it launches nothing: it shows the failure, its Close button ends the application,
// and the process ends with status 1. Main thread only.

#include "appshell/HSWizardState.h"

#include <memory>

class BackgroundThread;
class UpdateBackgroundThread;

inline constexpr const char* kUpdatePromptStateIdentifier = "UpdatePromptStateIdentifier";
inline constexpr const char* kUpdateProgressStateIdentifier = "UpdateProgressStateIdentifier";
// The exit status of an updater whose installation failed.
inline constexpr int kUpdateFailedExitStatus = 1;

// Whether someone sees the wizard (the default). Without a screen nobody could close the failure, so a
// failed installation then ends the application at once, with the same status.
void SetUpdaterWizardAttended(bool attended);

class UpdatePromptState : public HSWizardState {
public:
    explicit UpdatePromptState(std::string identifier) : HSWizardState(std::move(identifier), "PromptPage") {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    // The agreement the bundle carries is the one accepted last.
    bool shouldAdvanceImmediately() override;
    // Stores the agreement's hash.
    void commitToSessionData(wizard::WizardSessionData& session) override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;

    bool accepted() const { return accepted_; }

private:
    bool accepted_ = false;
};

class UpdateProgressState : public HSWizardState {
public:
    explicit UpdateProgressState(std::string identifier) : HSWizardState(std::move(identifier), "ProgressPage") {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    // Starts the installer thread.
    void run() override;
    void exit() override;
    // The installer thread ended (on the main thread).
    void updateFinished(BackgroundThread* thread);

    // The installer thread while it runs; let go once it has reported.
    const std::shared_ptr<UpdateBackgroundThread>& worker() const { return m_worker; }
    bool failed() const { return failed_; }

private:
    std::shared_ptr<UpdateBackgroundThread> m_worker;
    bool failed_ = false;
};
