#pragma once
// The web engine's library (and the libraries it stands on) is loaded when
// a page first needs it, not when the program starts: loading and linking
// it takes far longer than the rest of the application's start, and
// programs and screens without web pages never need it.

// The address of the named function of the web engine or of a library it
// stands on; loads the engine on first use. A library that cannot be
// loaded, or a function it lacks, ends the program with a line saying why.
void* webEngineFunction(const char* name);
