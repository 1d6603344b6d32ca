#pragma once
// The property-list files the set-up keeps in the product folder (stored preferences, metrics): read
// leniently, written whole and atomically as the user after the folder is made sure of.

#include "mac/Value.h"

#include <string>

// The file's root dictionary; an empty dictionary when the file is missing, unreadable or not a
// dictionary (found, when given, tells which).
mac::Value ReadProductPlist(const std::string& macPath, bool* found = nullptr);

// Makes sure the product folder exists and is writable, then replaces the file. A failure is logged
// at Error ("Could not write <what> at <path>: <why>") and answers false; the file is then unchanged.
bool WriteProductPlist(const std::string& macPath, const mac::Value& root, const char* what);
