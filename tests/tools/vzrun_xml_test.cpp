// XML objects in the headless runtime, whose library records reach it inside
// the framework's main table rather than the core library table: DOM nodes,
// attribute lists and SAX parsers must carry the keys of their classes there
// too, or none of their methods (disp, '.', saxnext) is found.
#include <gtest/gtest.h>

#include "vzrun_line_cases.h"

namespace {

TEST(VzrunXml, ObjectsOfTheXmlClassesFindTheirMethods) {
  oxe::test::RunVzrunLineCases(
      {
          {"d = xmlreadstring('<a x=''1''><b/></a>'); disp(d); r = d.documentElement; "
           "disp(r.attributes); fprintf('%s %s %s\\n', r.nodeName, r.firstChild.nodeName, r.attributes.x);",
           0, "DOM document\nDOM attributes (1 item)\na b 1\n", ""},
          {"fd = fopen('in.xml', 'w'); fprintf(fd, '<a><b/></a>'); fclose(fd); fd = fopen('in.xml', 'r'); "
           "p = saxnew(fd); disp(p); saxnext(p); e = saxnext(p); fprintf('%s %s\\n', e.event, e.tag); "
           "saxrelease(p);",
           0, "SAX parser\nelBegin a\n", ""},
      },
      false);
}

}  // namespace
