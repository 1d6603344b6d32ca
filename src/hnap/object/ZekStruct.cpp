#include "hnap/object/ZekStruct.h"

#include "hnap/core/ZekCodecs.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace Zek {

namespace {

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
    Zek_Struct_Init(node);
    node->element = element;
    pStruct_ = node;
    fOwnsStruct_ = true;
}

Struct::Struct(Zek_Struct* node, bool owns) : pStruct_(node), fOwnsStruct_(owns) {}

Struct& Struct::operator=(const Struct& other) {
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

Zek_Struct* Struct::Detach() {
    Zek_Struct* node = pStruct_;
    pStruct_ = nullptr;
    fOwnsStruct_ = false;
    return node;
}

void Struct::SetMemberNode(Zek_Member* member) {
    if (!member || !pStruct_)
        return;
    if (Zek_Struct* old = Zek_GetMember_Struct(pStruct_, member->element)) {
        // Unlink the emptied member as well, so a reader finds the new one and nothing is left
        // behind that the schema would count twice.
        Zek_Struct_Clear(old);
        Zek_Member* previous = nullptr;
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
    return WideFromUTF8(GetFaultCode());
}
std::wstring Response::GetFaultStringW() const {
    return WideFromUTF8(GetFaultString());
}
std::wstring Response::GetFaultActorW() const {
    return WideFromUTF8(GetFaultActor());
}
std::wstring Response::GetDetailW() const {
    return WideFromUTF8(GetDetail());
}

std::wstring WideFromUTF8(const char* text) {
    if (!text)
        return {};
    wchar_t* wide = Zek_UTF8ToWide(text, std::strlen(text) + 1, nullptr);
    if (!wide)
        return {};
    std::wstring result(wide);
    std::free(wide);
    return result;
}

bool UTF8FromWide(const wchar_t* text, std::string* out) {
    if (!text)
        return false;
    char* utf8 = Zek_WideToUTF8(text, std::wcslen(text) + 1, nullptr);
    if (!utf8)
        return false;
    out->assign(utf8);
    std::free(utf8);
    return true;
}

} // namespace Zek
