// The object layer's struct wrappers: node ownership, and the fault members of a response.

#include "hnap/object/ZekStruct.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The second constructor argument decides who frees the node. dns is a member of owner's tree, so
// an object made over it with false has to leave it alone.
TEST(ZekStructObject, OwnersFreeTheirNodeAndWrappersNever) {
    Zek::Struct owner(Zek_El_HNAP1_SetWanSettings);
    ASSERT_NE(owner.GetNode(), nullptr);
    EXPECT_EQ(owner.GetNode()->element, Zek_El_HNAP1_SetWanSettings);
    Zek_Struct* dns = Zek_Append_Struct(owner.GetNode(), Zek_El_HNAP1_DNS);
    Zek_Set_String(dns, Zek_El_HNAP1_Username, "kept");
    {
        Zek::Struct wrapper(dns, false);
        Zek::Struct copy = owner; // copies never own
        EXPECT_EQ(copy.GetNode(), owner.GetNode());
    }
    // Both inner objects are gone by now. Had either freed its node on leaving the scope, this
    // would read freed memory.
    EXPECT_STREQ(Zek_GetEx_String(dns, Zek_El_HNAP1_Username, nullptr), "kept");

    Zek::Struct empty(nullptr, true);
    EXPECT_EQ(empty.GetNode(), nullptr);

    // Detach hands the tree over and leaves owner empty, so a single object frees it later.
    // Without that, owner and adopter would both free taken.
    Zek_Struct* taken = owner.Detach();
    EXPECT_EQ(owner.GetNode(), nullptr);
    Zek::Struct adopter(nullptr, false);
    adopter.Attach(taken, true); // freed by adopter (the sanitizer reports a leak otherwise)
    EXPECT_EQ(adopter.GetNode(), taken);
    adopter.Reset();
    EXPECT_EQ(adopter.GetNode(), nullptr);
}

TEST(ZekStructObject, SetMemberNodeReplacesAStructMemberOfTheSameElement) {
    Zek::Struct owner(0);
    Zek_Struct* first = Zek_Append_Struct(owner.GetNode(), Zek_El_HNAP1_DNS);
    Zek_Set_String(first, Zek_El_HNAP1_Username, "old");
    // SetMemberNode gets no element id of its own, so the node has to carry its element before it
    // is handed over.
    auto* fresh = static_cast<Zek_Struct*>(std::malloc(sizeof(Zek_Struct)));
    Zek_Struct_Init(fresh);
    fresh->element = Zek_El_HNAP1_DNS;
    Zek_Set_String(fresh, Zek_El_HNAP1_Username, "new");
    // The tree now holds fresh, which the test must not free, and first must not be used again. A
    // null next shows a replacement, not a second DNS member.
    owner.SetMemberNode(fresh);
    EXPECT_EQ(owner.GetNode()->head, fresh);
    EXPECT_EQ(owner.GetNode()->head->next, nullptr);
    // Null is ignored and does not clear the member: "new" can still be read.
    owner.SetMemberNode(nullptr);
    EXPECT_STREQ(Zek_GetEx_String(Zek_GetMember_Struct(owner.GetNode(), Zek_El_HNAP1_DNS), Zek_El_HNAP1_Username, ""),
                 "new");
}

TEST(ZekResponseObject, FaultMembersReadAsEmptyTextWhenAbsent) {
    Zek::Response response(Zek_El_HNAP1_GetWanSettingsResponse);
    EXPECT_STREQ(response.GetFaultString(), "");
    EXPECT_EQ(response.GetFaultStringW(), L"");
    Zek_Set_String(response.GetNode(), Zek_El_None_faultstring, "M\xC3\xA4h");
    // 0xFF cannot occur in UTF-8, so the wide reading is empty as a whole and does not keep "
    // bad".
    Zek_Set_String(response.GetNode(), Zek_El_None_detail, "\xFF bad");
    EXPECT_STREQ(response.GetFaultString(), "M\xC3\xA4h");
    EXPECT_EQ(response.GetFaultStringW(), L"M\u00E4h");
    EXPECT_EQ(response.GetDetailW(), L"");
    EXPECT_STREQ(response.GetFaultCode(), "");
}

} // namespace
