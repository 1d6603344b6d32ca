#pragma once
// What the system knows of the maker's router models, by model code: DSL modem-routers, the listed
// (mainstream) family, the support-page folder and power-switch picture the pages show, external
// antennas and the user-interface languages a model supports; and the text form of RouterType, which
// bindings and page data store.
//
// A model matches a table entry when its name begins with the entry's code (case-sensitive, so
// "Rq230v2" is an Rq230); entries are tried in table order and the first match wins.

#include "engine/RouterType.h"

#include <string>

bool IsDSLModel(const wchar_t* model);
bool IsListedModel(const wchar_t* model);
// The support-page folder ("v1" for a model no entry names); nothing happens for a null argument.
void GetHotspotIDRevision(const wchar_t* model, std::wstring* folder);
// "Inline", "Rocker" or "None"; nothing happens for a null argument.
void GetPowerSwitchType(const wchar_t* model, std::wstring* type);
bool HasExternalAntennas(const wchar_t* model);
// Models with a language list support only those LCIDs; every other model supports every LCID.
bool IsLanguageSupportedByModel(const wchar_t* model, int lcid);

// "Router", "DSLRouterRJ11", "DSLRouterRJ45", "UnknownRouter"; the empty text for any other value.
std::wstring GetRouterTypeName(RouterType type);
// The exact (case-sensitive) name of Router or a DSL type; UnknownRouter for any other text or null.
RouterType ParseRouterTypeName(const wchar_t* name);
