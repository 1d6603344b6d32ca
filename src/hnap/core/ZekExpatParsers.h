#pragma once
// The expat parsers the response parser drives, one kept per thread between parses. A parser
// made afresh for every answer costs its allocations and, for its hash salt, a getrandom system
// call each time; a kept one is reset (which clears its handlers and user data) and given a new
// salt. Salts come from one random seed per process, drawn once, mixed with a counter: each parser
// still hashes names with a salt nobody outside the process can predict.

#include <expat.h>

// A parser in namespace mode with the separator given, reset and salted, ready for its handlers;
// null when none can be made. Ends with Zek_ReleaseExpatParser.
XML_Parser Zek_AcquireExpatParser(XML_Char namespaceSeparator);

// Gives the parser back (made with that separator): kept for the thread's next parse when the
// thread keeps none, else freed. Null is accepted.
void Zek_ReleaseExpatParser(XML_Parser parser, XML_Char namespaceSeparator);

// The salt for the next parser: never 0 (which would make expat draw its own).
unsigned long Zek_NextExpatHashSalt();
