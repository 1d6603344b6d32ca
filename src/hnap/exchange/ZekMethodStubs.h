#pragma once
// The procedural client's one function per HNAP method (generated from the catalogue into
// hnap/ZekMethodStubs.gen.h, with ZEK_METHODS listing them in the order of the device's operation
// set). Each passes its method's request, response and Result elements (the primary-domain ones
// for the extension namespaces) to Zek_CallMethod.

#include "hnap/exchange/ZekSoapExchange.h"

#include <cstdint>

// One exchange with a local empty node standing in for a side the method does not take (request
// or response null); what the parser put into such a stand-in is freed afterwards.
int32_t Zek_CallMethod(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Element method, Zek_Struct* request,
                       Zek_Element responseElement, Zek_Struct* response, Zek_Element resultElement, int32_t* result);

#include "hnap/ZekMethodStubs.gen.h"
