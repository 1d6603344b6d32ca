/*
 * Ties the lifetime of element tree nodes to C++ objects and gives the fault texts of a response.
 * A node pointer travels with an ownership flag, and releaseNode is the one place where an owned
 * node is emptied and freed; the destructor, Attach and Reset go through it, while Detach gives
 * the node away without freeing. The conversions at the end accept a text whole or reject it.
 */
#include "hnap/object/ZekStruct.h"

#include "text/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace Zek {

namespace {

// Clears both fields through the references, so a second release, such as the destructor after
// Reset, does nothing. An owned node must come from malloc, because it goes back through free.
void releaseNode(Zek_Struct*& node, bool& owns) {
    if (owns && node) {
        Zek_Struct_Clear(node);
        std::free(node);
    }
    node = nullptr;
    owns = false;
}

} // namespace

Struct::Struct(Zek_Element element) : pStruct_(nullptr), fOwnsStruct_(false) {
    auto* node = static_cast<Zek_Struct*>(std::malloc(sizeof(Zek_Struct)));
    if (!node)
        throw std::bad_alloc();
    // Memory from malloc is uninitialised, so the node must be set up before its element is
    // stored.
    Zek_Struct_Init(node);
    node->element = element;
    pStruct_ = node;
    fOwnsStruct_ = true;
}

Struct::Struct(Zek_Struct* node, bool owns) : pStruct_(node), fOwnsStruct_(owns) {}

Struct& Struct::operator=(const Struct& other) {
    // When both objects wrap the same node, this one keeps its ownership flag. Attaching it again
    // would free an owned node first and then store the dead pointer.
    if (this != &other && other.pStruct_ != pStruct_)
        Attach(other.pStruct_, false);
    return *this;
}

Struct::~Struct() {
    releaseNode(pStruct_, fOwnsStruct_);
}

void Struct::Attach(Zek_Struct* node, bool owns) {
    releaseNode(pStruct_, fOwnsStruct_);
    pStruct_ = node;
    fOwnsStruct_ = owns;
}

void Struct::Reset() {
    releaseNode(pStruct_, fOwnsStruct_);
}

// Does not tell whether the node was owned; if it was, freeing it is now up to the caller.
Zek_Struct* Struct::Detach() {
    Zek_Struct* node = pStruct_;
    pStruct_ = nullptr;
    fOwnsStruct_ = false;
    return node;
}

// With a null member or no node to hold it, nothing is taken over and the member stays with the
// caller.
void Struct::SetMemberNode(Zek_Member* member) {
    if (!member || !pStruct_)
        return;
    if (Zek_Struct* old = Zek_GetMember_Struct(pStruct_, member->element)) {
        // Unlink the emptied member as well, so a reader finds the new one and nothing is left
        // behind that the schema would count twice.
        Zek_Struct_Clear(old);
        Zek_Member* previous = nullptr;
        // The links run forward only, so the walk keeps the predecessor. Removing a sole member
        // leaves previous null, which makes both head and tail null.
        for (Zek_Member* m = pStruct_->head; m; previous = m, m = m->next) {
            if (m != old)
                continue;
            (previous ? previous->next : pStruct_->head) = m->next;
            if (pStruct_->tail == m)
                pStruct_->tail = previous;
            break;
        }
        Zek_FreeMember(old, false);
    }
    Zek_LinkMember(pStruct_, member);
}

// Does not look for a member of the same element, so repeated elements can stand side by side.
void Struct::AppendMemberNode(Zek_Member* member) {
    if (member && pStruct_)
        Zek_LinkMember(pStruct_, member);
}

const char* Response::GetFaultCode() const {
    return Zek_GetEx_String(GetNode(), Zek_El_None_faultcode, "");
}
const char* Response::GetFaultString() const {
    return Zek_GetEx_String(GetNode(), Zek_El_None_faultstring, "");
}
const char* Response::GetFaultActor() const {
    return Zek_GetEx_String(GetNode(), Zek_El_None_faultactor, "");
}
const char* Response::GetDetail() const {
    return Zek_GetEx_String(GetNode(), Zek_El_None_detail, "");
}
std::wstring Response::GetFaultCodeW() const {
    return WideOrEmpty(GetFaultCode());
}
std::wstring Response::GetFaultStringW() const {
    return WideOrEmpty(GetFaultString());
}
std::wstring Response::GetFaultActorW() const {
    return WideOrEmpty(GetFaultActor());
}
std::wstring Response::GetDetailW() const {
    return WideOrEmpty(GetDetail());
}

std::wstring WideOrEmpty(const char* text) {
    if (!text)
        return {};
    bool clean = false;
    std::wstring wide = text::utf8ToWide(text, &clean);
    return clean ? wide : std::wstring();
}

// Null and unconvertible text give the same answer; a caller that treats them differently must
// test for null itself.
std::optional<std::string> Utf8OrNone(const wchar_t* text) {
    if (!text)
        return std::nullopt;
    bool clean = false;
    std::string utf8 = text::wideToUtf8(text, &clean);
    return clean ? std::optional<std::string>(std::move(utf8)) : std::nullopt;
}

} // namespace Zek
