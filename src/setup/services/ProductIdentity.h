#pragma once
// The product's identity as text: which router models form the mainstream family (they get the
// "mainstream" flavour of the pages and of the router set-up).

#include <string_view>

// The model name is one of the mainstream family's ("Vd51", "Vd52"), compared exactly.
bool IsMainstreamModel(std::string_view modelName);
