// W: writing a new message.
#pragma once

void ComposeMessage();
