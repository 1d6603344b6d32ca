#include "Replies.h"

#include <cstring>

namespace simrouter {

namespace {

struct ReplyRow {
    const char* key;
    const char* method;
    const char* body;
};

#define DNS_MEMBERS(path)                                                                                              \
    "<Primary>{{" path ".Primary}}</Primary><Secondary>{{" path ".Secondary}}</Secondary>{{#" path                     \
    ".Tertiary}}<Tertiary>{{" path ".Tertiary}}</Tertiary>{{/" path ".Tertiary}}"

// Scopes while rendering: the router's state, then the reply the method computed (innermost).
const ReplyRow kReplies[] = {
    // ---- core namespace
    {"HNAP1", "GetDeviceSettings",
     "<Type>{{Identity.Type}}</Type><DeviceName>{{Identity.DeviceName}}</DeviceName>"
     "<VendorName>{{Identity.VendorName}}</VendorName><ModelDescription>{{Identity.ModelDescription}}</"
     "ModelDescription>"
     "<ModelName>{{Identity.ModelName}}</ModelName><FirmwareVersion>{{Identity.FirmwareVersion}}</FirmwareVersion>"
     "<PresentationURL>{{Identity.PresentationURL}}</PresentationURL>"
     "<SOAPActions>{{#SOAPActions}}<string>{{.}}</string>{{/SOAPActions}}</SOAPActions>"
     "<SubDeviceURLs></SubDeviceURLs><Tasks></Tasks>"},
    {"HNAP1", "GetDeviceSettings2",
     "<SerialNumber>{{Identity.SerialNumber}}</SerialNumber><TimeZone>{{Identity.TimeZone}}</TimeZone>"
     "<AutoAdjustDST>{{Identity.AutoAdjustDST}}</AutoAdjustDST><Locale>{{Identity.Locale}}</Locale>"
     "<SupportedLocales>{{#Identity.SupportedLocales}}<string>{{.}}</string>{{/Identity.SupportedLocales}}"
     "</SupportedLocales><SSL>{{Identity.SSL}}</SSL>"},
    {"HNAP1", "SetDeviceSettings", ""},
    {"HNAP1", "SetDeviceSettings2", ""},
    {"HNAP1", "IsDeviceReady", ""},
    {"HNAP1", "Reboot", ""},
    {"HNAP1", "GetWanInfo",
     "<SupportedTypes>{{#SupportedTypes}}<string>{{.}}</string>{{/SupportedTypes}}</SupportedTypes>"
     "<AutoDetectType>{{AutoDetectType}}</AutoDetectType><Status>{{Status}}</Status>"},
    {"HNAP1", "GetWanInfo2",
     "<SupportedTypes>{{#SupportedTypes}}<string>{{.}}</string>{{/SupportedTypes}}</SupportedTypes>"
     "<AutoDetectType>{{AutoDetectType}}</AutoDetectType><Status>{{Status}}</Status>"
     "<DidezezionError>{{DidezezionError}}</DidezezionError>"},
    {"HNAP1", "GetWanSettings",
     "<Type>{{Wan.Type}}</Type><Username>{{Wan.Username}}</Username><Password>{{Wan.Password}}</Password>"
     "<MaxIdleTime>{{Wan.MaxIdleTime}}</MaxIdleTime><MTU>{{Wan.MTU}}</MTU><ServiceName>{{Wan.ServiceName}}</"
     "ServiceName>"
     "<AutoReconnect>{{Wan.AutoReconnect}}</AutoReconnect><IPAddress>{{Wan.IPAddress}}</IPAddress>"
     "<SubnetMask>{{Wan.SubnetMask}}</SubnetMask><Gateway>{{Wan.Gateway}}</Gateway>"
     "<DNS>" DNS_MEMBERS("Wan.DNS") "</DNS><MacAddress>{{Wan.MacAddress}}</MacAddress>"
                                    "{{#Wan.KeepAlive}}<KeepAlive>{{Wan.KeepAlive}}</KeepAlive>{{/Wan.KeepAlive}}"},
    {"HNAP1", "SetWanSettings", ""},
    {"HNAP1", "GetRouterLanSettings2",
     "<RouterIPAddress>{{LAN.RouterIPAddress}}</RouterIPAddress><RouterSubnetMask>{{LAN.RouterSubnetMask}}"
     "</RouterSubnetMask><DHCPServerEnabled>{{LAN.DHCPServerEnabled}}</DHCPServerEnabled>"
     "<IPAddressFirst>{{LAN.IPAddressFirst}}</IPAddressFirst><IPAddressLast>{{LAN.IPAddressLast}}</IPAddressLast>"
     "<LeaseTime>{{LAN.LeaseTime}}</LeaseTime><DHCPReservations>{{#LAN.DHCPReservations}}<DHCPReservation>"
     "<DeviceName>{{DeviceName}}</DeviceName><IPAddress>{{IPAddress}}</IPAddress><MacAddress>{{MacAddress}}"
     "</MacAddress></DHCPReservation>{{/LAN.DHCPReservations}}</DHCPReservations>"},
    {"HNAP1", "SetRouterLanSettings2", ""},
    {"HNAP1", "GetWLanRadios",
     "<RadioInfos>{{#Radios}}<RadioInfo><RadioID>{{RadioID}}</RadioID><Frequency>{{Frequency}}</Frequency>"
     "<SupportedModes>{{#SupportedModes}}<string>{{.}}</string>{{/SupportedModes}}</SupportedModes>"
     "<Channels>{{#Channels}}<int>{{.}}</int>{{/Channels}}</Channels>"
     "<WideChannels>{{#WideChannels}}<WideChannel><Channel>{{Channel}}</Channel><SecondaryChannels>"
     "{{#SecondaryChannels}}<int>{{.}}</int>{{/SecondaryChannels}}</SecondaryChannels></WideChannel>{{/WideChannels}}"
     "</WideChannels><SupportedSecurity>{{#SupportedSecurity}}<SecurityInfo><SecurityType>{{SecurityType}}"
     "</SecurityType><Encryptions>{{#Encryptions}}<string>{{.}}</string>{{/Encryptions}}</Encryptions></SecurityInfo>"
     "{{/SupportedSecurity}}</SupportedSecurity></RadioInfo>{{/Radios}}</RadioInfos>"},
    {"HNAP1", "GetWLanRadioSettings",
     "<Enabled>{{Radio.Settings.Enabled}}</Enabled><Mode>{{Radio.Settings.Mode}}</Mode>"
     "<MacAddress>{{Radio.Settings.MacAddress}}</MacAddress><SSID>{{Radio.Settings.SSID}}</SSID>"
     "<SSIDBroadcast>{{Radio.Settings.SSIDBroadcast}}</SSIDBroadcast><ChannelWidth>{{Radio.Settings.ChannelWidth}}"
     "</ChannelWidth><Channel>{{Radio.Settings.Channel}}</Channel><SecondaryChannel>{{Radio.Settings.SecondaryChannel}}"
     "</SecondaryChannel><QoS>{{Radio.Settings.QoS}}</QoS>"},
    {"HNAP1", "SetWLanRadioSettings", ""},
    {"HNAP1", "GetWLanRadioSecurity",
     "<Enabled>{{Radio.Security.Enabled}}</Enabled><Type>{{Radio.Security.Type}}</Type>"
     "<Encryption>{{Radio.Security.Encryption}}</Encryption><Key>{{Radio.Security.Key}}</Key>"
     "<KeyRenewal>{{Radio.Security.KeyRenewal}}</KeyRenewal><RadiusIP1>{{Radio.Security.RadiusIP1}}</RadiusIP1>"
     "<RadiusPort1>{{Radio.Security.RadiusPort1}}</RadiusPort1><RadiusSecret1>{{Radio.Security.RadiusSecret1}}"
     "</RadiusSecret1><RadiusIP2>{{Radio.Security.RadiusIP2}}</RadiusIP2><RadiusPort2>{{Radio.Security.RadiusPort2}}"
     "</RadiusPort2><RadiusSecret2>{{Radio.Security.RadiusSecret2}}</RadiusSecret2>"},
    {"HNAP1", "SetWLanRadioSecurity", ""},
    {"HNAP1", "RestoreFactoryDefaults", ""},
    {"HNAP1", "RenewWanDidezezion", ""},
    {"HNAP1", "GetDidezezedDevices",
     "<DidezezedClients>{{#Clients}}<DidezezedClient><DidezezTime>{{DidezezTime}}</DidezezTime>"
     "<MacAddress>{{MacAddress}}</MacAddress><DeviceName>{{DeviceName}}</DeviceName><PortName>{{PortName}}</PortName>"
     "<Wireless>{{Wireless}}</Wireless><Active>{{Active}}</Active></DidezezedClient>{{/Clients}}</DidezezedClients>"},
    {"HNAP1", "GetFirmwareSettings",
     "<VendorName>{{Identity.VendorName}}</VendorName><ModelName>{{Identity.ModelName}}</ModelName>"
     "<ModelRevision>{{Identity.ModelRevision}}</ModelRevision><FirmwareVersion>{{Identity.FirmwareVersion}}"
     "</FirmwareVersion><FirmwareDate>{{Identity.FirmwareDate}}</FirmwareDate><UpdateMethods>"
     "{{#Firmware.UpdateMethods}}<string>{{.}}</string>{{/Firmware.UpdateMethods}}</UpdateMethods>"},
    {"HNAP1", "FirmwareUpload", ""},

    // ---- DSL router extension
    {"DSLRouter", "GetWANDidezezionInfo", "<DidezezionType>{{DidezezionType}}</DidezezionType>"},
    {"DSLRouter", "StartWANDidezezionDetection", ""},
    {"DSLRouter", "GetWanInfo",
     "<SupportedTypes>{{#SupportedTypes}}<string>{{.}}</string>{{/SupportedTypes}}</SupportedTypes>"
     "<AutoDetectType>{{AutoDetectType}}</AutoDetectType><WANStatus>{{WANStatus}}</WANStatus>"},
    {"DSLRouter", "GetWANSettings",
     "<WANType>{{Wan.WANType}}</WANType><IPAddress>{{Wan.IPAddress}}</IPAddress><SubnetMask>{{Wan.SubnetMask}}"
     "</SubnetMask><Gateway>{{Wan.Gateway}}</Gateway><DNSSettings>" DNS_MEMBERS(
         "Wan.DNS") "</DNSSettings>"
                    "<Username>{{Wan.Username}}</Username><Password>{{Wan.Password}}</"
                    "Password><ServiceName>{{Wan.ServiceName}}"
                    "</ServiceName><MaxIdleTime>{{Wan.MaxIdleTime}}</MaxIdleTime><AutoReconnect>{{Wan.AutoReconnect}}</"
                    "AutoReconnect>"
                    "<AutoDHCP>{{Wan.AutoDHCP}}</AutoDHCP><ServerIP>{{Wan.ServerIP}}</"
                    "ServerIP><MacAddress>{{Wan.MacAddress}}"
                    "</MacAddress><MTU>{{Wan.MTU}}</MTU>"},
    {"DSLRouter", "SetWANSettings", ""},
    {"DSLRouter", "GetDSLSettings",
     "<Encapsulation>{{Dsl.Encapsulation}}</Encapsulation><Multiplexing>{{Dsl.Multiplexing}}</Multiplexing>"
     "<QoSType>{{Dsl.QoSType}}</QoSType><PCR>{{Dsl.PCR}}</PCR><SCR>{{Dsl.SCR}}</SCR><AutoDetect>{{Dsl.AutoDetect}}"
     "</AutoDetect><VPI>{{Dsl.VPI}}</VPI><VCI>{{Dsl.VCI}}</VCI><Modulation>{{Dsl.Modulation}}</Modulation>"
     "<Username>{{Dsl.Username}}</Username><Password>{{Dsl.Password}}</Password><ServiceName>{{Dsl.ServiceName}}"
     "</ServiceName><MaxIdleTime>{{Dsl.MaxIdleTime}}</MaxIdleTime><AutoReconnect>{{Dsl.AutoReconnect}}</AutoReconnect>"
     "<AutoDHCP>{{Dsl.AutoDHCP}}</AutoDHCP><IPAddress>{{Dsl.IPAddress}}</IPAddress><SubnetMask>{{Dsl.SubnetMask}}"
     "</SubnetMask><Gateway>{{Dsl.Gateway}}</Gateway><DNSSettings>" DNS_MEMBERS(
         "Dsl.DNS") "</DNSSettings>"
                    "<MacAddress>{{Dsl.MacAddress}}</MacAddress><MTU>{{Dsl.MTU}}</MTU>"},
    {"DSLRouter", "SetDSLSettings", ""},
    {"DSLRouter", "SetPPPCredentials", ""},
    {"DSLRouter", "StartPPPDetection", ""},
    {"DSLRouter", "GetPPPDetectionStatus", "<StatusPPP>{{StatusPPP}}</StatusPPP>"},

    // ---- hotspot extension
    {"HotSpot", "SetDefaultWireless", ""},
    {"HotSpot", "GetGuestNetwork",
     "<Enabled>{{Guest.Enabled}}</Enabled><SSID>{{Guest.SSID}}</SSID><Password>{{Guest.Password}}</Password>"
     "<MaxGuestsAllowed>{{Guest.MaxGuestsAllowed}}</MaxGuestsAllowed><CanBeActive>{{Guest.CanBeActive}}</CanBeActive>"},
    {"HotSpot", "SetGuestNetwork", ""},
    {"HotSpot", "GetDeviceInfo",
     "<DeviceInfos>{{#DeviceInfos}}<DeviceInfo><MACAddress>{{MACAddress}}</MACAddress><FriendlyName>{{FriendlyName}}"
     "</FriendlyName></DeviceInfo>{{/DeviceInfos}}</DeviceInfos>"},
    {"HotSpot", "GetSwitchPortLEDSettings", "<Enabled>{{LEDs.Enabled}}</Enabled>"},
    {"HotSpot", "SetSwitchPortLEDSettings", ""},
    {"HotSpot", "AddWebGUIAuthExemption", ""},
    {"HotSpot", "GetUSBCapability",
     "<USBPortCapabilityList>{{#USB.Ports}}<USBPortCapability><ID>{{ID}}</ID><SupportedModeList>"
     "{{#SupportedModes}}<string>{{.}}</string>{{/SupportedModes}}</SupportedModeList></USBPortCapability>"
     "{{/USB.Ports}}</USBPortCapabilityList>"},
    {"HotSpot", "GetUSBPortSettings",
     "<USBPortList>{{#USB.Ports}}<USBPort><ID>{{ID}}</ID><Mode>{{Mode}}</Mode></USBPort>{{/USB.Ports}}</USBPortList>"},
    {"HotSpot", "GetFirmwareInfo",
     "<FirmwareVersion>{{Identity.FirmwareVersion}}</FirmwareVersion><FirmwareDate>{{Identity.FirmwareDate}}"
     "</FirmwareDate><FirmwareDetails>{{Firmware.FirmwareDetails}}</FirmwareDetails><NewFirmwareVersion>"
     "{{Firmware.NewFirmwareVersion}}</NewFirmwareVersion><NewFirmwareDate>{{Firmware.NewFirmwareDate}}"
     "</NewFirmwareDate><NewFirmwareDetails>{{Firmware.NewFirmwareDetails}}</NewFirmwareDetails>"
     "<NewFirmwareStatusDetails>{{Firmware.NewFirmwareStatusDetails}}</NewFirmwareStatusDetails>"},
    {"HotSpot", "GetFirmwareUpdateSettings",
     "<FirmwareUpdateSettings><UpdatePolicy>{{Firmware.UpdateSettings.UpdatePolicy}}</UpdatePolicy>"
     "<PeriodicUpdateTime>{{Firmware.UpdateSettings.PeriodicUpdateTime}}</PeriodicUpdateTime><UpdateLimitSeconds>"
     "{{Firmware.UpdateSettings.UpdateLimitSeconds}}</UpdateLimitSeconds></FirmwareUpdateSettings>"},
    {"HotSpot", "SetFirmwareUpdateSettings", ""},
    {"HotSpot", "GetFirmwareUpdateStatus",
     "<DefaultUpdateServerURL>{{Firmware.DefaultUpdateServerURL}}</DefaultUpdateServerURL>"
     "<LastSuccessfulUpdateTime>{{Firmware.LastSuccessfulUpdateTime}}</LastSuccessfulUpdateTime>"
     "<UpdateStatus>{{UpdateStatus}}</UpdateStatus><UpdateProgressPercent>{{UpdateProgressPercent}}"
     "</UpdateProgressPercent>"},
    {"HotSpot", "UpdateFirmwareNow", ""},

    // ---- parental controls extension
    {"Vadrel", "GetPolicySettings",
     "<AccessPolicyList>{{#Parental.Policies}}<AccessPolicy><AccessPolicyNumber>{{AccessPolicyNumber}}"
     "</AccessPolicyNumber><PolicyName>{{PolicyName}}</PolicyName><Status>{{Status}}</Status><AppliedDeviceList>"
     "{{#AppliedDeviceList}}<Device><MacAddress>{{MacAddress}}</MacAddress><IPAddress>{{IPAddress}}</IPAddress>"
     "<IPStart>{{IPStart}}</IPStart><IPEnd>{{IPEnd}}</IPEnd></Device>{{/AppliedDeviceList}}</AppliedDeviceList>"
     "<AccessSchedule><Sunday>{{AccessSchedule.Sunday}}</Sunday><Monday>{{AccessSchedule.Monday}}</Monday>"
     "<Tuesday>{{AccessSchedule.Tuesday}}</Tuesday><Wednesday>{{AccessSchedule.Wednesday}}</Wednesday>"
     "<Thursday>{{AccessSchedule.Thursday}}</Thursday><Friday>{{AccessSchedule.Friday}}</Friday>"
     "<Saturday>{{AccessSchedule.Saturday}}</Saturday></AccessSchedule>"
     "<BlockedURL>{{#BlockedURL}}<string>{{.}}</string>{{/BlockedURL}}</BlockedURL>"
     "<BlockedKeyword>{{#BlockedKeyword}}<string>{{.}}</string>{{/BlockedKeyword}}</BlockedKeyword>"
     "<BlockedCategory>{{#BlockedCategory}}<int>{{.}}</int>{{/BlockedCategory}}</BlockedCategory>"
     "</AccessPolicy>{{/Parental.Policies}}</AccessPolicyList>"},
    {"Vadrel", "SetPolicySettings",
     "<AccessPolicyResultList>{{#PolicyResults}}<AccessPolicyResult><AccessPolicyNumber>{{AccessPolicyNumber}}"
     "</AccessPolicyNumber><Result>{{Result}}</Result></AccessPolicyResult>{{/PolicyResults}}</"
     "AccessPolicyResultList>"},
    {"Vadrel", "GetPolicySettingsCapabilities",
     "<FirstAccessPolicyNumber>{{Parental.Capabilities.FirstAccessPolicyNumber}}</FirstAccessPolicyNumber>"
     "<MaxPolicyNumber>{{Parental.Capabilities.MaxPolicyNumber}}</MaxPolicyNumber>"
     "<MaxPolicyName>{{Parental.Capabilities.MaxPolicyName}}</MaxPolicyName>"
     "<MaxAppliedDeviceList>{{Parental.Capabilities.MaxAppliedDeviceList}}</MaxAppliedDeviceList>"
     "<MaxBlockedURLArray>{{Parental.Capabilities.MaxBlockedURLArray}}</MaxBlockedURLArray>"
     "<MaxBlockedURLString>{{Parental.Capabilities.MaxBlockedURLString}}</MaxBlockedURLString>"
     "<MaxBlockedKeywordArray>{{Parental.Capabilities.MaxBlockedKeywordArray}}</MaxBlockedKeywordArray>"
     "<MaxBlockedKeywordString>{{Parental.Capabilities.MaxBlockedKeywordString}}</MaxBlockedKeywordString>"
     "<MaxBlockedCategoryArray>{{Parental.Capabilities.MaxBlockedCategoryArray}}</MaxBlockedCategoryArray>"},
    {"Vadrel", "GetTMSSSSettings",
     "<WTPEnabled>{{Parental.TMSSS.WTPEnabled}}</WTPEnabled><WTPThreshold>{{Parental.TMSSS.WTPThreshold}}"
     "</WTPThreshold><PCEnabled>{{Parental.TMSSS.PCEnabled}}</PCEnabled>"},
    {"Vadrel", "SetTMSSSSettings", ""},
    {"Vadrel", "ActivateTMSSS", "<TAVSN>{{Parental.TAVSN}}</TAVSN>"},
    {"Vadrel", "GetDefaultPolicySetting", "<AccessPolicyNumber>{{Parental.DefaultPolicy}}</AccessPolicyNumber>"},
    {"Vadrel", "SetDefaultPolicySetting", ""},
};

#undef DNS_MEMBERS

} // namespace

const char* replyTemplate(const std::string& key, const std::string& method) {
    for (const auto& row : kReplies)
        if (key == row.key && method == row.method)
            return row.body;
    return nullptr;
}

} // namespace simrouter
