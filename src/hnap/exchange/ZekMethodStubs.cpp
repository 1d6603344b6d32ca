/*
 * Forwards one method call to the SOAP client, filling in empty local nodes because the client
 * rejects a null request or response.
 */
#include "hnap/exchange/ZekMethodStubs.h"

int32_t Zek_CallMethod(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Element method, Zek_Struct* request,
                       Zek_Element responseElement, Zek_Struct* response, Zek_Element resultElement, int32_t* result) {
    Zek_Struct emptyRequest;
    Zek_Struct emptyResponse;
    // Both nodes are initialised even when unused, so the two clears can run on every call.
    Zek_Struct_Init(&emptyRequest);
    Zek_Struct_Init(&emptyResponse);
    int32_t clientResult =
        Zek_Client_Call(context, timeoutSeconds, method, request ? request : &emptyRequest, responseElement,
                        response ? response : &emptyResponse, resultElement, result);
    Zek_Struct_Clear(&emptyRequest);
    Zek_Struct_Clear(&emptyResponse);
    return clientResult;
}
