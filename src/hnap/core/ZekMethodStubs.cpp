/*
 * Turns each row of ZEK_METHODS into a function body. The macros choose the parameter list by what
 * the method takes and build three element ids from its namespace and name; callWith then makes
 * one Zek_Client_Call and returns its value unchanged. Nodes passed in by the caller are not
 * cleared here, so their members stay the caller's to free.
 */
#include "hnap/core/ZekMethodStubs.h"

namespace {

// One exchange with a local empty node standing in for each side the method does not take; the
// node's members (whatever the parser put into an unused response) are freed afterwards.
int32_t callWith(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Element method, Zek_Struct* request,
                 Zek_Element responseElement, Zek_Struct* response, Zek_Element resultElement, int32_t* result) {
    Zek_Struct emptyRequest;
    Zek_Struct emptyResponse;
    // The locals start with indeterminate list pointers. Both are set up even when the caller's
    // nodes are used, because both are cleared below.
    Zek_Struct_Init(&emptyRequest);
    Zek_Struct_Init(&emptyResponse);
    // A null node from the caller is treated like a side the method lacks: an empty request is
    // used, or the answer's members land in the local node and are dropped.
    int32_t clientResult =
        Zek_Client_Call(context, timeoutSeconds, method, request ? request : &emptyRequest, responseElement,
                        response ? response : &emptyResponse, resultElement, result);
    Zek_Struct_Clear(&emptyRequest);
    Zek_Struct_Clear(&emptyResponse);
    return clientResult;
}

} // namespace

// Takes context, timeoutSeconds and result from the enclosing function, so every stub must keep
// those parameter names. For HNAP1 and Reboot the ids are Zek_El_HNAP1_Reboot,
// Zek_El_HNAP1_RebootResponse and Zek_El_HNAP1_RebootResult.
#define ZEK_CALL(Ns, Method, request, response)                                                                        \
    callWith(context, timeoutSeconds, Zek_El_##Ns##_##Method, request, Zek_El_##Ns##_##Method##Response, response,     \
             Zek_El_##Ns##_##Method##Result, result)
#define ZEK_DEFINE_STUB_REQUEST(Ns, Method)                                                                            \
    int32_t Zek_##Ns##_##Method(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Struct* request,          \
                                int32_t* result) {                                                                     \
        return ZEK_CALL(Ns, Method, request, nullptr);                                                                 \
    }
#define ZEK_DEFINE_STUB_RESPONSE(Ns, Method)                                                                           \
    int32_t Zek_##Ns##_##Method(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Struct* response,         \
                                int32_t* result) {                                                                     \
        return ZEK_CALL(Ns, Method, nullptr, response);                                                                \
    }
#define ZEK_DEFINE_STUB_BOTH(Ns, Method)                                                                               \
    int32_t Zek_##Ns##_##Method(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Struct* request,          \
                                Zek_Struct* response, int32_t* result) {                                               \
        return ZEK_CALL(Ns, Method, request, response);                                                                \
    }
#define ZEK_DEFINE_STUB_NEITHER(Ns, Method)                                                                            \
    int32_t Zek_##Ns##_##Method(const Zek_CallContext* context, uint32_t timeoutSeconds, int32_t* result) {            \
        return ZEK_CALL(Ns, Method, nullptr, nullptr);                                                                 \
    }
#define ZEK_DEFINE_STUB(Ns, Method, Takes) ZEK_DEFINE_STUB_##Takes(Ns, Method)
ZEK_METHODS(ZEK_DEFINE_STUB)
