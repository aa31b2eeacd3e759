#pragma once
// Whether the process is busy on the network, as the status bar's activity
// indicator shows it. Networking code sets it without standing on the
// screen layer; the application object answers it as its own property.
// Any thread.

class NetworkActivityIndicator {
 public:
  static bool isVisible();
  static void setVisible(bool visible);
};
