#include "core/commentstore.h"

CommentStore commentStore;
