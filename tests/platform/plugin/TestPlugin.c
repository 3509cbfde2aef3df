/* A native plug-in for the tests: exports Echo, Nothing and, unless built without, Delete. */
#include <stdlib.h>
#include <string.h>

static const char* lastReturned;
static int deletes;

const char* Echo(const char* argument)
{
    static const char prefix[] = "echo:";
#ifdef TEST_PLUGIN_NO_DELETE
    /* Nobody could free the text: hand out a static one. */
    (void)argument;
    return prefix;
#endif
    char* text = malloc(sizeof prefix + strlen(argument));
    strcpy(text, prefix);
    strcat(text, argument);
    lastReturned = text;
    return text;
}

const char* Nothing(const char* argument)
{
    (void)argument;
    return NULL;
}

/* How many pointers came back to Delete that Echo had returned last. */
int MatchingDeletes(void)
{
    return deletes;
}

#ifndef TEST_PLUGIN_NO_DELETE
void Delete(const char* text)
{
    if (text == lastReturned) {
        ++deletes;
    }
    free((char*)text);
}
#endif
