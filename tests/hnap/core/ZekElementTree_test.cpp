/*
 * Builds small element trees by hand and checks what the set, append, get, copy and free calls do
 * to them. A node is a linked list of members, reached from head and closed by tail, and a struct
 * member is itself such a node, so trees nest. Set calls look for a member with the same element
 * and type and reuse it, append calls add another at the tail, and getters return the first match.
 * Each tree hangs from a node that must be initialised before use and cleared afterwards, which
 * the Root helper ties to its scope.
 */
#include "hnap/core/ZekElementTree.h"

#include "hnap/core/ZekValueTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A root node the test owns, released with everything below it.
struct Root {
    Zek_Struct node;
    Root() { Zek_Struct_Init(&node); }
    ~Root() { Zek_Struct_Clear(&node); }
    Zek_Struct* operator->() { return &node; }
    Zek_Struct* get() { return &node; }
};

// Follows the next links from head and records an (element, type) pair per member, so order and
// count can be compared in one step. It does not go down into struct members: a struct counts as
// one pair, whatever it holds.
std::vector<std::pair<Zek_Element, int32_t>> listOf(const Zek_Struct* node) {
    std::vector<std::pair<Zek_Element, int32_t>> members;
    for (const Zek_Member* m = node->head; m; m = m->next)
        members.emplace_back(m->element, m->type);
    return members;
}

// Elements of the core namespace used as plain ids here; the tree does not consult the schema.
constexpr Zek_Element kA = Zek_El_HNAP1_SSID;
constexpr Zek_Element kB = Zek_El_HNAP1_Channel;
constexpr Zek_Element kC = Zek_El_HNAP1_RadioID;

} // namespace

TEST(ZekElementTree, SetReplacesInPlaceAndAppendAddsAtTheTail) {
    Root root;
    Zek_Set_Int(root.get(), kA, 1);
    Zek_Set_String(root.get(), kB, "b");
    // The second set for kA finds the int member made by the first and overwrites it, so the list
    // still holds two members, kA before kB.
    Zek_Member* first = Zek_Set_Int(root.get(), kA, 2);
    EXPECT_EQ(first, root->head) << "a replaced value keeps its member's place";
    EXPECT_EQ(Zek_GetEx_Int(root.get(), kA, 0), 2);
    EXPECT_EQ(listOf(root.get()).size(), 2u);

    Zek_Append_Int(root.get(), kC, 7);
    Zek_Append_Int(root.get(), kC, 8);
    auto members = listOf(root.get());
    ASSERT_EQ(members.size(), 4u);
    // Index 2 is the first appended member: the two sets left kA and kB at 0 and 1, and the
    // appends added kC with 7 and then kC with 8.
    EXPECT_EQ(members[2], std::make_pair(kC, int32_t{Zek_Type_Int}));
    EXPECT_EQ(*Zek_Get_Int(root->tail), 8);
    EXPECT_EQ(Zek_GetEx_Int(root.get(), kC, 0), 7) << "lookups find the first member";
}

TEST(ZekElementTree, MembersAreKeyedByElementAndType) {
    Root root;
    Zek_Set_Int(root.get(), kA, 5);
    Zek_Set_String(root.get(), kA, "five");
    EXPECT_STREQ(Zek_GetMember_String(root.get(), kA), "five");
    // The string set for the same element did not overwrite the int, because the type is part of
    // the key. The node now holds two members for kA.
    EXPECT_EQ(*Zek_GetMember_Int(root.get(), kA), 5);
    EXPECT_EQ(Zek_GetMember_Bool(root.get(), kA), nullptr);
    EXPECT_EQ(Zek_Get_String(root->head), nullptr) << "the int member is invisible to the string getter";
    EXPECT_NE(Zek_GetMember(root.get(), kA, Zek_Type_String), nullptr);
}

TEST(ZekElementTree, EnumerationsRefuseTheValueZero) {
    Root root;
    EXPECT_EQ(Zek_Set_Result(root.get(), kA, 0), nullptr);
    EXPECT_EQ(Zek_Append_Result(root.get(), kA, 0), nullptr);
    EXPECT_EQ(root->head, nullptr);
    ASSERT_NE(Zek_Set_Result(root.get(), kA, Zek_Result_REBOOT), nullptr);
    // A refused set must leave the old value alone, and the next line still reads REBOOT. The
    // failed set neither clears nor removes the member.
    EXPECT_EQ(Zek_Set_Result(root.get(), kA, 0), nullptr);
    EXPECT_EQ(Zek_GetEx_Result(root.get(), kA, Zek_Result_ERROR), Zek_Result_REBOOT);
    EXPECT_EQ(Zek_GetEx_Result(root.get(), kB, Zek_Result_ERROR), Zek_Result_ERROR);
    EXPECT_NE(Zek_Set_HNAP1_SecurityType(root.get(), kB, Zek_HNAP1_SecurityType_WPA2_PSK), nullptr);
    EXPECT_EQ(*Zek_GetMember_HNAP1_SecurityType(root.get(), kB), Zek_HNAP1_SecurityType_WPA2_PSK);
}

TEST(ZekElementTree, NullNodesAndMembersGiveNullOrTheDefault) {
    EXPECT_STREQ(Zek_GetEx_String(nullptr, kA, "dflt"), "dflt");
    EXPECT_EQ(Zek_GetEx_Int(nullptr, kA, 9), 9);
    EXPECT_EQ(Zek_GetMember_Int(nullptr, kA), nullptr);
    EXPECT_EQ(Zek_Set_Int(nullptr, kA, 1), nullptr);
    EXPECT_EQ(Zek_Append_String(nullptr, kA, "x"), nullptr);
    EXPECT_EQ(Zek_Get_Int(nullptr), nullptr);
    Root root;
    EXPECT_EQ(Zek_Set_String(root.get(), kA, nullptr), nullptr) << "a null text is refused";
    // A refusal must come before anything is linked, or the node would be left with a member that
    // has no text.
    EXPECT_EQ(root->head, nullptr);
}

TEST(ZekElementTree, StringsAndBlobsAreCopiedIn) {
    Root root;
    char text[] = "router";
    unsigned char bytes[] = {1, 2, 3};
    Zek_Set_String(root.get(), kA, text);
    Zek_Set_Blob(root.get(), kB, bytes, 3);
    // Changing the caller's buffers after the set shows whether the tree kept pointers into them
    // or took its own copy.
    text[0] = 'X';
    bytes[0] = 9;
    EXPECT_STREQ(Zek_GetMember_String(root.get(), kA), "router");
    int32_t size = 0;
    const unsigned char* data = Zek_GetMember_Blob(root.get(), kB, &size);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(data[0], 1);
    // Replacing a string with its own text must not read freed memory.
    Zek_Set_String(root.get(), kA, Zek_GetMember_String(root.get(), kA));
    EXPECT_STREQ(Zek_GetMember_String(root.get(), kA), "router");
    Zek_Set_Blob(root.get(), kB, nullptr, 0);
    // The size still holds 3 from the earlier call, so the 0 checked next proves that the getter
    // writes it even when it returns null.
    EXPECT_EQ(Zek_GetMember_Blob(root.get(), kB, &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(ZekElementTree, SetStructEmptiesTheExistingMemberInPlace) {
    Root root;
    Zek_Set_Int(root.get(), kA, 1);
    Zek_Struct* inner = Zek_Set_Struct(root.get(), kB);
    Zek_Set_Int(inner, kC, 3);
    Zek_Set_Int(root.get(), kC, 4);
    Zek_Struct* again = Zek_Set_Struct(root.get(), kB);
    // Setting a struct again releases its children but keeps the node itself, so a pointer
    // obtained earlier stays usable. Here inner loses its kC member and both its list ends become
    // null.
    EXPECT_EQ(again, inner);
    EXPECT_EQ(again->head, nullptr);
    EXPECT_EQ(again->tail, nullptr);
    EXPECT_EQ(root->head->next, again) << "the struct keeps its place";
    EXPECT_NE(Zek_Append_Struct(root.get(), kB), inner);
    // With two struct members under kB, the lookup gives the older one, since it stops at the
    // first match.
    EXPECT_EQ(Zek_GetMember_Struct(root.get(), kB), inner);
}

TEST(ZekElementTree, BlankMembersStandApart) {
    Root root;
    Zek_Member* blank = Zek_Set_Blank(root.get(), kA);
    EXPECT_EQ(Zek_Set_Blank(root.get(), kA), blank);
    EXPECT_NE(Zek_Append_Blank(root.get(), kA), blank);
    EXPECT_EQ(Zek_GetMember_IPAddress(root.get(), kA), nullptr);
    _Zek_IPAddress fallback{9, 9, 9, 9};
    // The blank member has the right element but another type, so the getter finds no address and
    // returns the caller's own fallback pointer, not a copy of it.
    EXPECT_EQ(Zek_GetEx_IPAddress(root.get(), kA, &fallback), &fallback);
}

TEST(ZekElementTree, FreeingContentsOnlyLeavesAnEmptyNode) {
    Zek_Struct node;
    Zek_Struct_Init(&node);
    Zek_Struct* inner = Zek_Append_Struct(&node, kA);
    Zek_Append_String(inner, kB, "deep");
    Zek_Append_Blob(&node, kC, "xy", 2);
    // The true flag releases the contents and keeps the node, which is needed here because the
    // node is a local variable and not a heap block.
    Zek_FreeMember(&node, true);
    // Released members must not stay reachable from the node.
    EXPECT_EQ(node.head, nullptr);
    EXPECT_EQ(node.tail, nullptr);
    Zek_Append_Int(&node, kA, 1);
    // If tail still pointed at a released member, the new one would be linked behind freed memory.
    // Equal ends show that the list started afresh.
    EXPECT_EQ(node.head, node.tail);
    Zek_Struct_Clear(&node);

    Zek_Struct* heap = static_cast<Zek_Struct*>(std::calloc(1, sizeof(Zek_Struct)));
    Zek_Struct_Init(heap);
    Zek_Append_String(heap, kB, "x");
    // With false the node itself is released along with its contents, so it has to come from the
    // heap, and it must not be touched afterwards.
    Zek_FreeMember(heap, false); // the sanitizer build reports a leak if anything stays
}

TEST(ZekElementTree, DeepCopyFollowsSetAndAppend) {
    Root source;
    _Zek_IPAddress ip{192, 168, 1, 1};
    Zek_MACAddress mac{{0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
    Zek_Set_IPAddress(source.get(), kA, &ip);
    Zek_Struct* inner = Zek_Set_Struct(source.get(), kB);
    Zek_Set_MACAddress(inner, kA, &mac);
    Zek_Append_String(inner, kC, "one");
    Zek_Append_String(inner, kC, "two");
    Zek_Set_Long(source.get(), kC, 1LL << 40);
    Zek_Set_Blank(source.get(), kC);

    Root target;
    Zek_Set_Int(target.get(), kA, 99);
    Zek_Member* copy = Zek_SetCopy(target.get(), Zek_El_HNAP1_WLanRadioInfo, source.get());
    ASSERT_NE(Zek_Get_Struct(copy), nullptr);
    Zek_Struct* copied = Zek_Get_Struct(copy);
    // The copy carries the element passed to the call and not that of the source, so a tree can be
    // filed under another name.
    EXPECT_EQ(copied->element, Zek_El_HNAP1_WLanRadioInfo);
    EXPECT_EQ(listOf(copied), listOf(source.get()));
    EXPECT_EQ(Zek_GetMember_IPAddress(copied, kA)->d, 1);
    EXPECT_EQ(Zek_GetMember_MACAddress(Zek_GetMember_Struct(copied, kB), kA)->bytes[5], 0x5E);
    // 1LL << 40 does not fit in 32 bits. A copy that went through an int would lose the set bit
    // and read 0.
    EXPECT_EQ(Zek_GetEx_Long(copied, kC, 0), 1LL << 40);

    // Set again refills the same member; Append makes a second one.
    EXPECT_EQ(Zek_SetCopy(target.get(), Zek_El_HNAP1_WLanRadioInfo, source.get()), copy);
    EXPECT_EQ(listOf(copied).size(), listOf(source.get()).size());
    EXPECT_NE(Zek_AppendCopy(target.get(), Zek_El_HNAP1_WLanRadioInfo, source.get()), copy);
    // The three are the int set at the start, the copy that was filled twice, and the appended
    // copy.
    EXPECT_EQ(listOf(target.get()).size(), 3u);

    // Copying a struct into itself reads the source whole before changing anything.
    EXPECT_NE(Zek_AppendCopy(source.get(), kB, source.get()), nullptr);
    // The source had four members when the call began. If the new struct were linked before the
    // reading was done, it would find itself in the list and the count would not be 4.
    EXPECT_EQ(listOf(Zek_Get_Struct(source->tail)).size(), 4u);
    // Set empties the existing struct before filling it, and here that struct is also the source.
    // Its address and its three members, the MAC address and two strings, must both survive.
    EXPECT_EQ(Zek_SetCopy(source.get(), kB, Zek_GetMember_Struct(source.get(), kB)), inner);
    EXPECT_EQ(listOf(inner).size(), 3u);
}

TEST(ZekElementTree, DeepCopyStopsAtTheFirstMemberThatCannotBeCopied) {
    Root source;
    Zek_Set_Int(source.get(), kA, 1);
    // An enumeration member holding 0 can only come from a parsed text that matched no name.
    Zek_Member* unnamed = Zek_Result_Alloc();
    unnamed->element = kB;
    unnamed->type = Zek_Type_Result;
    // The member is linked by hand because Zek_Set_Result refuses 0. From here on it belongs to
    // the tree, and Root releases it.
    Zek_LinkMember(source.get(), unnamed);
    Zek_Set_Int(source.get(), kC, 3);

    Root target;
    Zek_Struct* copy = Zek_Get_Struct(Zek_AppendCopy(target.get(), kA, source.get()));
    ASSERT_NE(copy, nullptr);
    // The int is copied, the unnamed result ends the copying, and the kC int behind it is never
    // reached. The call still returns the struct with what it had so far, not null.
    ASSERT_EQ(listOf(copy).size(), 1u);
    EXPECT_EQ(copy->head->element, kA);

    Zek_Member odd{kA, 1, nullptr};
    EXPECT_EQ(Zek_AppendCopy(target.get(), kA, &odd), nullptr) << "type ids outside 2-39 copy to nothing";
}
