#pragma once
// The library's own header.
