/*
 * Registers one route, "appEvent", whose handler passes the event to the slot; a message without a
 * name, or one arriving after the slot has gone, is dropped.
 */
#include "ads/web/ORVAppEventOMSGHandler.h"

void ORVAppEventOMSGHandler::registerActions() {
  route("appEvent", "didReceiveAppEventNotification:", &ORVAppEventOMSGHandler::didReceiveAppEventNotification);
}

void ORVAppEventOMSGHandler::didReceiveAppEventNotification(const ORVActionArguments& arguments) {
  auto name = parameter(arguments, "name");
  auto slot = this->slot();
  if (name && slot) slot->didReceiveAppEventWithInfo(*name, parameter(arguments, "info"));
}
