#pragma once
// The helper functions every proxy auto-configuration script may call,
// written in JavaScript over two native functions of the evaluator:
// __quorlinResolve(host) (an IPv4 address, or "" when the name does not
// resolve) and __quorlinMyAddress().

extern const char* const kProxyScriptHelpers;
