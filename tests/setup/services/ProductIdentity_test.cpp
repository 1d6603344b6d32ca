/*
 * Checks that IsMainstreamModel accepts two exact model names only: other case, a stray space, a
 * near number and an empty string are refused.
 */
#include "setup/services/ProductIdentity.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductIdentity, TheMainstreamFamilyIsTwoExactModelNames) {
    for (const char* model : {"Vd51", "Vd52"})
        EXPECT_TRUE(IsMainstreamModel(model)) << model;
    for (const char* model : {"vd51", "VD52", "Vd5", "Vd53", "Vd51 ", " Vd52", "Rq230", ""})
        EXPECT_FALSE(IsMainstreamModel(model)) << model;
}

} // namespace
