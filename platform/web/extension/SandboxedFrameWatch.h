#pragma once
// Watches the pages of this web process for frames that their page
// sandboxed without leave to open windows or to navigate its top, and tells
// each page's view once its page holds one.

void watchSandboxedFrames();
