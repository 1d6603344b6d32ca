#pragma once
// The application log as the kit core's log hook: every Zek_Log line goes to the application log
// (platform/log) at its level, and the application log's level decides what is written. The kit's
// HTTP start-up (Zek_HttpInit, and so Zek::Initialize) installs it.

void Zek_UseApplicationLog();
