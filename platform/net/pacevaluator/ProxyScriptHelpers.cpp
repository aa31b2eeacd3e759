/*
 * JavaScript source that the evaluator runs in its context ahead of the proxy script, so that each
 * function here is a global the script can call. The host name tests work on plain text or go
 * through dnsResolve, which turns the native resolver's "" into null. isInNet compares addresses
 * as numbers built by __quorlinAddressValue. The weekday, time and date tests share two steps:
 * __quorlinArguments takes off a trailing "GMT" and reads the clock in UTC or local time
 * accordingly, and __quorlinWithin compares, letting a range run past its end and start over.
 * Arguments these three cannot use give false rather than an exception.
 */
#include "platform/net/pacevaluator/ProxyScriptHelpers.h"

// A raw string, so backslashes reach the engine as written; an exception while it is evaluated
// ends the evaluator before the script runs. shExpMatch escapes the pattern's special characters
// before it expands * and ?, or the dots it puts in would be escaped too: "*.local" becomes
// ^.*\.local$. When low exceeds high a range wraps: weekdayRange("FRI", "MON") is 5 to 1 and takes
// days 5, 6, 0 and 1. dateRange packs its fields into one number, with months from 0: for (24,
// "DEC", 2, "JAN") the keys are 110024 and 2, so 31 December, 110031, lies within.
const char* const kProxyScriptHelpers = R"JS(
function dnsResolve(host) {
  var address = __quorlinResolve(String(host));
  return address ? address : null;
}
function myIpAddress() { return __quorlinMyAddress(); }
function isResolvable(host) { return dnsResolve(host) !== null; }
function isPlainHostName(host) { return String(host).indexOf('.') < 0; }
function dnsDomainIs(host, domain) {
  host = String(host); domain = String(domain);
  return host.length >= domain.length && host.substring(host.length - domain.length) === domain;
}
function localHostOrDomainIs(host, hostdom) {
  host = String(host); hostdom = String(hostdom);
  return host === hostdom || (host.indexOf('.') < 0 && hostdom.indexOf(host + '.') === 0);
}
function dnsDomainLevels(host) { return String(host).split('.').length - 1; }
function shExpMatch(text, pattern) {
  var expression = String(pattern).replace(/[.+^${}()|[\]\\\/]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
  return new RegExp('^' + expression + '$').test(String(text));
}
function __quorlinAddressValue(address) {
  var bytes = String(address).split('.');
  if (bytes.length !== 4) return null;
  var value = 0;
  for (var i = 0; i < 4; i++) {
    if (!/^\d{1,3}$/.test(bytes[i]) || Number(bytes[i]) > 255) return null;
    value = value * 256 + Number(bytes[i]);
  }
  return value;
}
function isInNet(host, pattern, mask) {
  var address = __quorlinAddressValue(host);
  if (address === null) {
    var resolved = dnsResolve(host);
    if (resolved === null) return false;
    address = __quorlinAddressValue(resolved);
  }
  var base = __quorlinAddressValue(pattern), bits = __quorlinAddressValue(mask);
  if (address === null || base === null || bits === null) return false;
  return ((address & bits) >>> 0) === ((base & bits) >>> 0);
}
var __quorlinDays = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var __quorlinMonths = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
function __quorlinArguments(list) {
  var values = Array.prototype.slice.call(list);
  var gmt = values.length > 0 && String(values[values.length - 1]).toUpperCase() === 'GMT';
  if (gmt) values.pop();
  var now = new Date();
  return {
    values: values,
    day: gmt ? now.getUTCDay() : now.getDay(),
    date: gmt ? now.getUTCDate() : now.getDate(),
    month: gmt ? now.getUTCMonth() : now.getMonth(),
    year: gmt ? now.getUTCFullYear() : now.getFullYear(),
    seconds: gmt ? now.getUTCHours() * 3600 + now.getUTCMinutes() * 60 + now.getUTCSeconds()
                 : now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds()
  };
}
function __quorlinWithin(value, low, high) {
  return low <= high ? value >= low && value <= high : value >= low || value <= high;
}
function weekdayRange() {
  var a = __quorlinArguments(arguments);
  if (a.values.length < 1 || a.values.length > 2) return false;
  var first = __quorlinDays.indexOf(String(a.values[0]).toUpperCase());
  var last = a.values.length === 2 ? __quorlinDays.indexOf(String(a.values[1]).toUpperCase()) : first;
  if (first < 0 || last < 0) return false;
  return __quorlinWithin(a.day, first, last);
}
function timeRange() {
  var a = __quorlinArguments(arguments), v = a.values.map(Number), low, high;
  if (v.length === 1) { low = v[0] * 3600; high = low + 3599; }
  else if (v.length === 2) { low = v[0] * 3600; high = v[1] * 3600 - 1; }
  else if (v.length === 4) { low = v[0] * 3600 + v[1] * 60; high = v[2] * 3600 + v[3] * 60 + 59; }
  else if (v.length === 6) { low = v[0] * 3600 + v[1] * 60 + v[2]; high = v[3] * 3600 + v[4] * 60 + v[5]; }
  else return false;
  if (v.some(isNaN)) return false;
  return __quorlinWithin(a.seconds, low, high);
}
function dateRange() {
  var a = __quorlinArguments(arguments), values = a.values;
  function parts(list) {
    var found = {};
    for (var i = 0; i < list.length; i++) {
      var month = __quorlinMonths.indexOf(String(list[i]).toUpperCase());
      if (month >= 0) found.month = month;
      else if (Number(list[i]) > 31) found.year = Number(list[i]);
      else if (Number(list[i]) >= 1) found.date = Number(list[i]);
      else return null;
    }
    return found;
  }
  var fields = ['year', 'month', 'date'];
  function key(found, used) {
    var value = 0;
    for (var i = 0; i < used.length; i++) value = value * 10000 + found[used[i]];
    return value;
  }
  if (values.length === 1) {
    var only = parts(values);
    if (!only) return false;
    return fields.every(function (f) { return only[f] === undefined || only[f] === a[f]; });
  }
  if (values.length % 2 !== 0 || values.length > 6) return false;
  var low = parts(values.slice(0, values.length / 2)), high = parts(values.slice(values.length / 2));
  if (!low || !high) return false;
  var used = fields.filter(function (f) { return low[f] !== undefined; });
  if (used.length === 0 || !used.every(function (f) { return high[f] !== undefined; })) return false;
  return __quorlinWithin(key(a, used), key(low, used), key(high, used));
}
)JS";
