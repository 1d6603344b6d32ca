#pragma once
// The worker's question when the wireless network's name or its password did not work: both edits with the
// values tried, the focus on the one that failed. Next answers the waiting worker with the edits' texts.

#include "app/pages/WirelessPairPageBase.h"

class WrongSSIDOrPasswordPageState : public WirelessPairPageBase {
public:
    WrongSSIDOrPasswordPageState(std::string identifier, std::optional<std::string> view)
        : WirelessPairPageBase(std::move(identifier), std::move(view), "WrongWirelessSSIDEdit",
                               "WrongWirelessPasswordEdit") {}

    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool validateWirelessSSID(const std::string& text) { return validateSSID(text); }
};
