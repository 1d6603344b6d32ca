/*
 * Keeps a tree of typed values as singly linked lists: a struct node holds its members from head
 * to tail, and a struct is itself a member, so nodes nest. Members are identified by element and
 * type together. The public Set functions reuse the first match and the Append functions add at
 * the tail, both mostly through the store helpers, while the getters hand out pointers into the
 * tree. Strings and blobs are copied on the way in, so the tree owns them until Zek_FreeMember or
 * Zek_Struct_Clear releases them. Copying a member goes back through the same store helpers,
 * recursing for structs.
 */
#include "hnap/core/ZekElementTree.h"

#include "hnap/core/ZekValueTypes.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Returns the first match in list order, so later duplicates made by Append can only be reached by
// walking the list. The same element under another type is a different member: an Int and a String
// may stand side by side under one element.
Zek_Member* findMember(const Zek_Struct* node, Zek_Element element, int32_t type) {
    for (Zek_Member* member = node->head; member; member = member->next)
        if (member->element == element && member->type == type)
            return member;
    return nullptr;
}

// The readers come through here, so a null node reads as one without the member.
Zek_Member* findIn(const Zek_Struct* node, Zek_Element element, int32_t type) {
    return node ? findMember(node, element, type) : nullptr;
}

// The zero fill leaves next, head and tail null, so the new node is empty and on no list until
// Zek_LinkMember takes it.
Zek_Struct* newStruct(Zek_Element element) {
    auto* node = static_cast<Zek_Struct*>(std::calloc(1, sizeof(Zek_Struct)));
    if (node) {
        node->element = element;
        node->type = Zek_Type_Struct;
    }
    return node;
}

// A value member of the type, made by its Alloc; null for a type without one or exhausted memory.
Zek_Member* newValueMember(int32_t type, Zek_Element element) {
    Zek_Member* member = nullptr;
    // A blank carries no value, so the bare base member is enough and the type table is not asked
    // for an Alloc.
    if (type == Zek_Type_Blank) {
        member = static_cast<Zek_Member*>(std::calloc(1, sizeof(Zek_Member)));
    } else if (const Zek_TypeInfo* info = Zek_LookupType(type); info && info->Alloc) {
        member = info->Alloc();
    }
    // Element and type are set here whatever Alloc left in them, because findMember, valueOf and
    // the release all go by these two fields.
    if (member) {
        member->element = element;
        member->type = type;
    }
    return member;
}

// The release is looked up in the same type table that supplied Alloc, so a type's two functions
// must agree on how its member and value are allocated.
void releaseMember(Zek_Member* member) {
    const Zek_TypeInfo* info = Zek_LookupType(member->type);
    if (info && info->Free)
        info->Free(member);
}

// Relies on the numbering of the type constants: the enumerations run from Zek_Type_Result up to,
// but not including, Zek_Type_Blob. An enumeration type numbered outside that range would not be
// recognised by Zek_CopyMember.
bool isEnumeration(int32_t type) {
    return type >= Zek_Type_Result && type < Zek_Type_Blob;
}

// Set (or, with append, Append) of a value held in a member of type M.
template <typename M, typename V>
Zek_Member* storeScalar(Zek_Struct* node, Zek_Element element, int32_t type, V value, bool append) {
    // M must be the member struct that the type's Alloc makes, since the casts below are
    // unchecked.
    if (!node)
        return nullptr;
    // Set overwrites the first match in place, so the member keeps its position and its address.
    // With the values 1 and 2 under one element, Set of 3 gives 3, 2 while Append of 3 gives 1, 2,
    // 3.
    if (!append)
        if (Zek_Member* member = findMember(node, element, type)) {
            static_cast<M*>(member)->value = value;
            return member;
        }
    Zek_Member* member = newValueMember(type, element);
    if (!member)
        return nullptr;
    static_cast<M*>(member)->value = value;
    Zek_LinkMember(node, member);
    return member;
}

Zek_Member* storeEnum(Zek_Struct* node, Zek_Element element, int32_t type, int value, bool append) {
    // Zero is not a storable enumeration value: the call returns null and changes nothing, so a
    // Set with 0 leaves an earlier value standing.
    if (value == 0)
        return nullptr;
    return storeScalar<Zek_Int32Member, int32_t>(node, element, type, value, append);
}

// Checks the type tag before the cast, so asking with the wrong type gives null instead of misread
// memory. The pointer leads into the member itself: it shows later in-place Sets and is valid only
// until the member is released.
template <typename M> const decltype(M::value)* valueOf(const Zek_Member* member, int32_t type) {
    return member && member->type == type ? &static_cast<const M*>(member)->value : nullptr;
}

// A null text is refused rather than treated as a removal, so an existing member keeps its old
// string. The empty text is an ordinary value.
Zek_Member* storeString(Zek_Struct* node, Zek_Element element, const char* text, bool append) {
    if (!node || !text)
        return nullptr;
    // The copy is made before anything is released, so text may point into the member it replaces.
    char* copy = strdup(text);
    if (!append)
        if (Zek_Member* member = findMember(node, element, Zek_Type_String)) {
            char*& value = static_cast<Zek_StringMember*>(member)->value;
            std::free(value);
            value = copy; // null when the copy failed: the member stays, holding no text
            return member;
        }
    // Without a member to replace, a failed copy adds nothing to the node.
    if (!copy)
        return nullptr;
    Zek_Member* member = newValueMember(Zek_Type_String, element);
    // The copy belongs to no member yet, so it has to be freed here.
    if (!member) {
        std::free(copy);
        return nullptr;
    }
    static_cast<Zek_StringMember*>(member)->value = copy;
    Zek_LinkMember(node, member);
    return member;
}

// Size 0 is valid with or without data and is stored as a null pointer with size 0. A negative
// size, or a positive one without data, is refused before the node is touched.
Zek_Member* storeBlob(Zek_Struct* node, Zek_Element element, const void* data, int32_t size, bool append) {
    if (!node || size < 0 || (size > 0 && !data))
        return nullptr;
    unsigned char* copy = nullptr;
    if (size > 0) {
        // As with strings, the bytes are copied before the old ones are freed, so data may point
        // into the blob being replaced.
        copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (copy)
            std::memcpy(copy, data, static_cast<size_t>(size));
    }
    // A null copy means failure only when bytes were asked for; for size 0 nothing was allocated.
    bool copied = copy || size == 0;
    if (!append)
        if (Zek_Member* member = findMember(node, element, Zek_Type_Blob)) {
            Zek_Blob& blob = static_cast<Zek_BlobMember*>(member)->value;
            std::free(blob.data);
            blob.data = copy;
            // If the copy failed, the size drops to 0 along with the null data, so that no reader
            // sees a length without bytes. The member stays and is still returned.
            blob.size = copied ? size : 0;
            return member;
        }
    if (!copied)
        return nullptr;
    Zek_Member* member = newValueMember(Zek_Type_Blob, element);
    if (!member) {
        std::free(copy);
        return nullptr;
    }
    static_cast<Zek_BlobMember*>(member)->value = {copy, size};
    Zek_LinkMember(node, member);
    return member;
}

Zek_Member* storeBlank(Zek_Struct* node, Zek_Element element, bool append) {
    if (!node)
        return nullptr;
    // There is no value to overwrite, so a repeated Set just returns the blank already present,
    // while Append adds another one.
    if (!append)
        if (Zek_Member* member = findMember(node, element, Zek_Type_Blank))
            return member;
    Zek_Member* member = newValueMember(Zek_Type_Blank, element);
    if (member)
        Zek_LinkMember(node, member);
    return member;
}

// Copies the members of source into the empty node, each appended; stops at the first that fails.
void copyMembers(Zek_Struct* node, const Zek_Struct* source) {
    // Appending keeps both order and duplicates; with Set, two strings under one element would
    // collapse into the last. Nested structs come back here through Zek_CopyMember, so the
    // recursion goes as deep as the tree.
    for (const Zek_Member* member = source->head; member; member = member->next)
        if (!Zek_CopyMember(node, member->element, member, true))
            break;
}

} // namespace

// Puts the member last and hands it to the node, which releases it from then on. Head and tail
// must be both null or both set, since the tail alone decides whether the list is empty. The
// member must not be on another list: resetting next would cut that list off behind it. A null
// member is ignored, which Zek_Append_Struct relies on when its allocation fails.
void Zek_LinkMember(Zek_Struct* node, Zek_Member* member) {
    if (!node || !member)
        return;
    member->next = nullptr;
    if (node->tail)
        node->tail->next = member;
    else
        node->head = member;
    node->tail = member;
}

// Prepares a node whose memory is not yet initialised, such as a local variable. It overwrites
// head and tail without releasing anything, so a node that already has members needs
// Zek_Struct_Clear instead.
void Zek_Struct_Init(Zek_Struct* node) {
    if (!node)
        return;
    node->element = Zek_NoElement;
    node->type = Zek_Type_Struct;
    node->next = nullptr;
    node->head = nullptr;
    node->tail = nullptr;
}

// Releases the members but keeps the node with its element, type and next, so it can stay on its
// parent's list and be filled again. The node must have been initialised, because Zek_FreeMember
// decides by its type whether there is a list to walk.
void Zek_Struct_Clear(Zek_Struct* node) {
    Zek_FreeMember(node, true);
}

// Releases a member and, for a struct, everything below it. contentsOnly matters for structs
// alone; a member of another type is released whole either way. The member is not unlinked from
// its parent, so a caller releasing a linked one must mend that list itself.
void Zek_FreeMember(Zek_Member* member, bool contentsOnly) {
    if (!member)
        return;
    if (member->type != Zek_Type_Struct) {
        releaseMember(member);
        return;
    }
    auto* node = static_cast<Zek_Struct*>(member);
    for (Zek_Member* child = node->head; child;) {
        // The next pointer has to be read first, because the child's memory is gone after the call
        // below.
        Zek_Member* next = child->next;
        Zek_FreeMember(child, false);
        child = next;
    }
    // An emptied node must not keep pointers to the members just released.
    node->head = nullptr;
    node->tail = nullptr;
    // The node is passed to free() here, so it must come from the heap, as newStruct's do; a node
    // held by value is cleared with contentsOnly set.
    if (!contentsOnly)
        std::free(node);
}

Zek_Struct* Zek_Get_Struct(Zek_Member* member) {
    return member && member->type == Zek_Type_Struct ? static_cast<Zek_Struct*>(member) : nullptr;
}

Zek_Struct* Zek_GetMember_Struct(const Zek_Struct* node, Zek_Element element) {
    return Zek_Get_Struct(findIn(node, element, Zek_Type_Struct));
}

// An existing struct is emptied and reused, so pointers to it stay valid and it keeps its place in
// the list, while pointers to its former members do not survive.
Zek_Struct* Zek_Set_Struct(Zek_Struct* node, Zek_Element element) {
    if (!node)
        return nullptr;
    if (Zek_Struct* existing = Zek_GetMember_Struct(node, element)) {
        Zek_Struct_Clear(existing);
        return existing;
    }
    return Zek_Append_Struct(node, element);
}

Zek_Struct* Zek_Append_Struct(Zek_Struct* node, Zek_Element element) {
    if (!node)
        return nullptr;
    Zek_Struct* member = newStruct(element);
    // After a failed allocation this links nothing, and the null is returned to the caller.
    Zek_LinkMember(node, member);
    return member;
}

Zek_Member* Zek_Set_Blank(Zek_Struct* node, Zek_Element element) {
    return storeBlank(node, element, false);
}

Zek_Member* Zek_Append_Blank(Zek_Struct* node, Zek_Element element) {
    return storeBlank(node, element, true);
}

Zek_Member* Zek_GetMember(const Zek_Struct* node, Zek_Element element, int32_t type) {
    return findIn(node, element, type);
}

// IPAddress and MACAddress

const _Zek_IPAddress* Zek_Get_IPAddress(const Zek_Member* member) {
    // Gives null for a null member as well as for one of another type, so a lookup's result can be
    // passed on unchecked.
    return valueOf<Zek_IPAddressMember>(member, Zek_Type_IPAddress);
}
Zek_Member* Zek_Set_IPAddress(Zek_Struct* node, Zek_Element element, const _Zek_IPAddress* value) {
    // A null value is refused and leaves any existing member as it was. The address is passed on
    // by value, so the pointer may even lead into the member being overwritten.
    return value ? storeScalar<Zek_IPAddressMember>(node, element, Zek_Type_IPAddress, *value, false) : nullptr;
}
Zek_Member* Zek_Append_IPAddress(Zek_Struct* node, Zek_Element element, const _Zek_IPAddress* value) {
    return value ? storeScalar<Zek_IPAddressMember>(node, element, Zek_Type_IPAddress, *value, true) : nullptr;
}
const _Zek_IPAddress* Zek_GetMember_IPAddress(const Zek_Struct* node, Zek_Element element) {
    return Zek_Get_IPAddress(findIn(node, element, Zek_Type_IPAddress));
}
// The result is either a pointer into the tree or the caller's own dflt, so it lives only as long
// as whichever of the two it leads to.
const _Zek_IPAddress* Zek_GetEx_IPAddress(const Zek_Struct* node, Zek_Element element, const _Zek_IPAddress* dflt) {
    const _Zek_IPAddress* value = Zek_GetMember_IPAddress(node, element);
    return value ? value : dflt;
}

const Zek_MACAddress* Zek_Get_MACAddress(const Zek_Member* member) {
    return valueOf<Zek_MACAddressMember>(member, Zek_Type_MACAddress);
}
Zek_Member* Zek_Set_MACAddress(Zek_Struct* node, Zek_Element element, const Zek_MACAddress* value) {
    return value ? storeScalar<Zek_MACAddressMember>(node, element, Zek_Type_MACAddress, *value, false) : nullptr;
}
Zek_Member* Zek_Append_MACAddress(Zek_Struct* node, Zek_Element element, const Zek_MACAddress* value) {
    return value ? storeScalar<Zek_MACAddressMember>(node, element, Zek_Type_MACAddress, *value, true) : nullptr;
}
const Zek_MACAddress* Zek_GetMember_MACAddress(const Zek_Struct* node, Zek_Element element) {
    return Zek_Get_MACAddress(findIn(node, element, Zek_Type_MACAddress));
}
const Zek_MACAddress* Zek_GetEx_MACAddress(const Zek_Struct* node, Zek_Element element, const Zek_MACAddress* dflt) {
    const Zek_MACAddress* value = Zek_GetMember_MACAddress(node, element);
    return value ? value : dflt;
}

// Blob

const unsigned char* Zek_Get_Blob(const Zek_Member* member, int32_t* size) {
    // A missing blob and an empty one both come back as null with size 0; Zek_GetMember with
    // Zek_Type_Blob tells them apart.
    const Zek_Blob* blob = valueOf<Zek_BlobMember>(member, Zek_Type_Blob);
    if (size)
        *size = blob ? blob->size : 0;
    return blob ? blob->data : nullptr;
}
Zek_Member* Zek_Set_Blob(Zek_Struct* node, Zek_Element element, const void* data, int32_t size) {
    return storeBlob(node, element, data, size, false);
}
Zek_Member* Zek_Append_Blob(Zek_Struct* node, Zek_Element element, const void* data, int32_t size) {
    return storeBlob(node, element, data, size, true);
}
const unsigned char* Zek_GetMember_Blob(const Zek_Struct* node, Zek_Element element, int32_t* size) {
    return Zek_Get_Blob(findIn(node, element, Zek_Type_Blob), size);
}

// Bool, DateTime, Int, Long and the enumerations

#define ZEK_DEFINE_SCALAR_READERS(Name, M, ValueType)                                                                  \
    const ValueType* Zek_Get_##Name(const Zek_Member* member) {                                                        \
        return valueOf<M>(member, Zek_Type_##Name);                                                                    \
    }                                                                                                                  \
    const ValueType* Zek_GetMember_##Name(const Zek_Struct* node, Zek_Element element) {                               \
        return Zek_Get_##Name(findIn(node, element, Zek_Type_##Name));                                                 \
    }                                                                                                                  \
    ValueType Zek_GetEx_##Name(const Zek_Struct* node, Zek_Element element, ValueType dflt) {                          \
        const ValueType* value = Zek_GetMember_##Name(node, element);                                                  \
        return value ? *value : dflt;                                                                                  \
    }

// These types get three readers each, and the Ex form returns the value itself rather than a
// pointer. Bool, DateTime and Int share one member struct but keep separate type tags, so
// Zek_Get_Int on a Bool member gives null.
ZEK_DEFINE_SCALAR_READERS(Bool, Zek_Int32Member, int32_t)
ZEK_DEFINE_SCALAR_READERS(DateTime, Zek_Int32Member, int32_t)
ZEK_DEFINE_SCALAR_READERS(Int, Zek_Int32Member, int32_t)
ZEK_DEFINE_SCALAR_READERS(Long, Zek_LongMember, int64_t)

Zek_Member* Zek_Set_Bool(Zek_Struct* node, Zek_Element element, int value) {
    // The number is stored as given, not reduced to 0 or 1: a 2 reads back as 2.
    return storeScalar<Zek_Int32Member, int32_t>(node, element, Zek_Type_Bool, value, false);
}
Zek_Member* Zek_Append_Bool(Zek_Struct* node, Zek_Element element, int value) {
    return storeScalar<Zek_Int32Member, int32_t>(node, element, Zek_Type_Bool, value, true);
}

// A dateTime member holds 32-bit seconds; an instant it cannot hold is refused rather than wrapped.
Zek_Member* Zek_Set_DateTime(Zek_Struct* node, Zek_Element element, time_t value) {
    // Both limits are themselves accepted. 2147483647 is stored, while 2147483648 returns null and
    // leaves an existing member unchanged.
    if (value < INT32_MIN || value > INT32_MAX)
        return nullptr;
    return storeScalar<Zek_Int32Member, int32_t>(node, element, Zek_Type_DateTime, static_cast<int32_t>(value), false);
}
Zek_Member* Zek_Append_DateTime(Zek_Struct* node, Zek_Element element, time_t value) {
    if (value < INT32_MIN || value > INT32_MAX)
        return nullptr;
    return storeScalar<Zek_Int32Member, int32_t>(node, element, Zek_Type_DateTime, static_cast<int32_t>(value), true);
}

Zek_Member* Zek_Set_Int(Zek_Struct* node, Zek_Element element, int value) {
    return storeScalar<Zek_Int32Member, int32_t>(node, element, Zek_Type_Int, value, false);
}
Zek_Member* Zek_Append_Int(Zek_Struct* node, Zek_Element element, int value) {
    return storeScalar<Zek_Int32Member, int32_t>(node, element, Zek_Type_Int, value, true);
}

// The 64-bit value needs its own member struct; a Long and an Int under the same element are
// separate members, and neither Set replaces the other.
Zek_Member* Zek_Set_Long(Zek_Struct* node, Zek_Element element, int64_t value) {
    return storeScalar<Zek_LongMember, int64_t>(node, element, Zek_Type_Long, value, false);
}
Zek_Member* Zek_Append_Long(Zek_Struct* node, Zek_Element element, int64_t value) {
    return storeScalar<Zek_LongMember, int64_t>(node, element, Zek_Type_Long, value, true);
}

// Gives an enumeration its three readers and its Set and Append. Both writers go through
// storeEnum, so they return null for 0, and the Ex reader's dflt is what stands for a value that
// was not stored.
#define ZEK_DEFINE_ENUM_FAMILY(Name)                                                                                   \
    ZEK_DEFINE_SCALAR_READERS(Name, Zek_Int32Member, int32_t)                                                          \
    Zek_Member* Zek_Set_##Name(Zek_Struct* node, Zek_Element element, int value) {                                     \
        return storeEnum(node, element, Zek_Type_##Name, value, false);                                                \
    }                                                                                                                  \
    Zek_Member* Zek_Append_##Name(Zek_Struct* node, Zek_Element element, int value) {                                  \
        return storeEnum(node, element, Zek_Type_##Name, value, true);                                                 \
    }
// The list macro applies the definition to its names, so a name in it needs a matching Zek_Type_
// constant, numbered inside the range isEnumeration tests.
ZEK_ENUMERATIONS(ZEK_DEFINE_ENUM_FAMILY)
#undef ZEK_DEFINE_ENUM_FAMILY
#undef ZEK_DEFINE_SCALAR_READERS

// String

const char* Zek_Get_String(const Zek_Member* member) {
    // The stored value is itself a pointer, hence the double indirection. Null comes back for no
    // member, for another type, and for a string member whose copy failed.
    char* const* value = valueOf<Zek_StringMember>(member, Zek_Type_String);
    return value ? *value : nullptr;
}
Zek_Member* Zek_Set_String(Zek_Struct* node, Zek_Element element, const char* text) {
    return storeString(node, element, text, false);
}
Zek_Member* Zek_Append_String(Zek_Struct* node, Zek_Element element, const char* text) {
    return storeString(node, element, text, true);
}
const char* Zek_GetMember_String(const Zek_Struct* node, Zek_Element element) {
    return Zek_Get_String(findIn(node, element, Zek_Type_String));
}
const char* Zek_GetEx_String(const Zek_Struct* node, Zek_Element element, const char* dflt) {
    const char* text = Zek_GetMember_String(node, element);
    // The default also replaces a member that holds no text, but not one holding the empty text,
    // which is returned as it is.
    return text ? text : dflt;
}

// Deep copy

Zek_Member* Zek_CopyMember(Zek_Struct* destination, Zek_Element element, const Zek_Member* source, bool append) {
    // The copy is stored under the element passed in, not the source's own, so a member can be
    // copied under another name. The result is the destination's member.
    if (!destination || !source)
        return nullptr;
    int32_t type = source->type;
    if (type == Zek_Type_Struct) {
        // The copy is built apart and only then put in place, so a source inside the destination
        // (or the very member that Set empties) is read whole before anything changes.
        Zek_Struct* copy = newStruct(element);
        if (!copy)
            return nullptr;
        copyMembers(copy, static_cast<const Zek_Struct*>(source));
        Zek_Struct* existing = append ? nullptr : Zek_GetMember_Struct(destination, element);
        if (!existing) {
            Zek_LinkMember(destination, copy);
            return copy;
        }
        // From here on source must not be read, as it may lie inside the struct being emptied.
        Zek_Struct_Clear(existing);
        existing->head = copy->head;
        existing->tail = copy->tail;
        // The members now belong to existing, so just the shell is freed; Zek_FreeMember would
        // release them as well.
        std::free(copy);
        return existing;
    }
    if (type == Zek_Type_Blank)
        return storeBlank(destination, element, append);
    // Tested before the switch because the enumerations are a whole range of types that share one
    // member struct.
    if (isEnumeration(type))
        return storeEnum(destination, element, type, static_cast<const Zek_Int32Member*>(source)->value, append);
    switch (type) {
    case Zek_Type_IPAddress:
        return storeScalar<Zek_IPAddressMember>(destination, element, type,
                                                static_cast<const Zek_IPAddressMember*>(source)->value, append);
    case Zek_Type_MACAddress:
        return storeScalar<Zek_MACAddressMember>(destination, element, type,
                                                 static_cast<const Zek_MACAddressMember*>(source)->value, append);
    case Zek_Type_Bool:
    case Zek_Type_DateTime:
    case Zek_Type_Int:
        // One case serves three types because the source's type tag is passed along, so a copied
        // Bool remains a Bool.
        return storeScalar<Zek_Int32Member>(destination, element, type,
                                            static_cast<const Zek_Int32Member*>(source)->value, append);
    case Zek_Type_Long:
        return storeScalar<Zek_LongMember>(destination, element, type,
                                           static_cast<const Zek_LongMember*>(source)->value, append);
    case Zek_Type_Blob: {
        const Zek_Blob& blob = static_cast<const Zek_BlobMember*>(source)->value;
        // storeBlob refuses a positive size without data, so a blob with null data is copied as an
        // empty one.
        return storeBlob(destination, element, blob.data, blob.data ? blob.size : 0, append);
    }
    case Zek_Type_String: {
        const char* text = static_cast<const Zek_StringMember*>(source)->value;
        // A member that lost its text copies as one holding the empty text.
        return storeString(destination, element, text ? text : "", append);
    }
    default:
        // A type not handled above is not copied, and inside a struct this null also ends the loop
        // in copyMembers.
        return nullptr;
    }
}

// Overwrites the first member with the same element and the source's type; a member of another
// type under that element stays beside it.
Zek_Member* Zek_SetCopy(Zek_Struct* destination, Zek_Element element, const Zek_Member* source) {
    return Zek_CopyMember(destination, element, source, false);
}

Zek_Member* Zek_AppendCopy(Zek_Struct* destination, Zek_Element element, const Zek_Member* source) {
    return Zek_CopyMember(destination, element, source, true);
}
