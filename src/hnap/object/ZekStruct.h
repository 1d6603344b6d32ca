#pragma once
// The typed face of the element tree: every HNAP message, structure and array object wraps one
// struct node. An owning object frees its node (and everything below it) when it goes; a wrapper
// over a member inside another object's tree frees nothing. Copies never own, so no node is freed
// twice.

#include "hnap/core/ZekElementTree.h"

#include <optional>
#include <string>

namespace Zek {

class Struct {
public:
    // A new empty node of the element, owned by the object. Requests, structures and arrays pass 0;
    // the exchange or a structure copy puts the right element in place. std::bad_alloc when no
    // node can be had.
    explicit Struct(Zek_Element element);
    // Wraps node (null allowed) with the given ownership.
    Struct(Zek_Struct* node, bool owns);
    // A copy wraps the same node without owning it.
    Struct(const Struct& other) : pStruct_(other.pStruct_), fOwnsStruct_(false) {}
    Struct& operator=(const Struct& other);
    virtual ~Struct();

    Zek_Struct* GetNode() const { return pStruct_; }
    void Attach(Zek_Struct* node, bool owns);
    void Reset();
    Zek_Struct* Detach();
    // Adds a ready-made member; the node takes it over. A struct member of the same element that the
    // node already holds is emptied first and leaves the list, so the node never holds it twice.
    void SetMemberNode(Zek_Member* member);
    void AppendMemberNode(Zek_Member* member);

private:
    Zek_Struct* pStruct_;
    bool fOwnsStruct_;
};

class Response : public Struct {
public:
    explicit Response(Zek_Element element) : Struct(element) {}
    Response(Zek_Struct* node, bool owns) : Struct(node, owns) {}
    ~Response() override = default;

    // The SOAP fault members the exchange puts into a response when the router answers with a
    // fault; "" when absent. The text belongs to the node.
    const char* GetFaultCode() const;
    const char* GetFaultString() const;
    const char* GetFaultActor() const;
    const char* GetDetail() const;
    std::wstring GetFaultCodeW() const;
    std::wstring GetFaultStringW() const;
    std::wstring GetFaultActorW() const;
    std::wstring GetDetailW() const;
};

// The kit's wide texts are taken whole or not at all: a text that the project's conversion
// (text/Utf8.h) would have to mend is not taken. These serve the kit's own wide members.
// The wide copy of UTF-8 text; empty for null or text that is not UTF-8.
std::wstring WideOrEmpty(const char* text);
// The UTF-8 copy of wide text; none for null or text with a value that is no character.
std::optional<std::string> Utf8OrNone(const wchar_t* text);

} // namespace Zek
