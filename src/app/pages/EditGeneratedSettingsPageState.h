#pragma once
// The worker's question before it writes the wireless settings: the network name and password it generated,
// which the user may change. Next answers the waiting worker with the edits' texts.

#include "app/pages/WirelessPairPageBase.h"

class EditGeneratedSettingsPageState : public WirelessPairPageBase {
public:
    EditGeneratedSettingsPageState(std::string identifier, std::optional<std::string> view)
        : WirelessPairPageBase(std::move(identifier), std::move(view), "WirelessSSIDEdit", "WirelessPasswordEdit") {}

    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
};
