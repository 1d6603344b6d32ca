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

Struct::Struct(Zek_Element element) : m_pStruct(nullptr), m_fOwnsStruct(false) {
    auto* node = static_cast<Zek_Struct*>(std::malloc(sizeof(Zek_Struct)));
    if (!node)
        throw std::bad_alloc();
    Zek_Struct_Init(node);
    node->element = element;
    m_pStruct = node;
    m_fOwnsStruct = true;
}

Struct::Struct(Zek_Struct* node, bool owns) : m_pStruct(node), m_fOwnsStruct(owns) {}

Struct& Struct::operator=(const Struct& other) {
    if (this != &other && other.m_pStruct != m_pStruct)
        Attach(other.m_pStruct, false);
    return *this;
}

Struct::~Struct() {
    releaseNode(m_pStruct, m_fOwnsStruct);
}

void Struct::Attach(Zek_Struct* node, bool owns) {
    releaseNode(m_pStruct, m_fOwnsStruct);
    m_pStruct = node;
    m_fOwnsStruct = owns;
}

void Struct::Reset() {
    releaseNode(m_pStruct, m_fOwnsStruct);
}

Zek_Struct* Struct::Detach() {
    Zek_Struct* node = m_pStruct;
    m_pStruct = nullptr;
    m_fOwnsStruct = false;
    return node;
}

void Struct::SetMemberNode(Zek_Member* member) {
    if (!member || !m_pStruct)
        return;
    if (Zek_Struct* old = Zek_GetMember_Struct(m_pStruct, member->element)) {
        // Unlink the emptied member as well, so a reader finds the new one and nothing is left
        // behind that the schema would count twice.
        Zek_Struct_Clear(old);
        Zek_Member* previous = nullptr;
        for (Zek_Member* m = m_pStruct->head; m; previous = m, m = m->next) {
            if (m != old)
                continue;
            (previous ? previous->next : m_pStruct->head) = m->next;
            if (m_pStruct->tail == m)
                m_pStruct->tail = previous;
            break;
        }
        Zek_FreeMember(old, false);
    }
    Zek_LinkMember(m_pStruct, member);
}

void Struct::AppendMemberNode(Zek_Member* member) {
    if (member && m_pStruct)
        Zek_LinkMember(m_pStruct, member);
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
