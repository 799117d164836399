// The picture as it travels to the service. A bitmap (what a capture writes)
// goes as a PNG of exactly its pixels: a full-screen capture is 8 MB as a
// bitmap, over 10 MB once Base64-encoded, which the service refuses, while
// its PNG is a fraction of that. Other pictures go as they are.
#pragma once

#include "runtime/window/window.h"

// `preview` is the picture box that shows `picture` already; its decoded
// image is encoded, so the picture is decoded once per press. When the
// bitmap cannot be decoded or encoded, its own bytes travel.
Bytes upload_picture(const Bytes &picture, Widget preview);
