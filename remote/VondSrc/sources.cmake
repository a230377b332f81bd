# The sources of the SCPI parser runtime, as absolute paths in
# VONDSRC_SOURCES: the library here and the instrumented copy that the fuzz
# target builds with clang both take them from this list.
set(VONDSRC_SOURCES
  # Error records and queue, status registers, range sets, the data-type
  # containers.
  ${CMAKE_CURRENT_LIST_DIR}/assertfailed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basedto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtolist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtopool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtoqueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errortexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eeinfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eeinfoq.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statushand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statusreg.cpp

  # Parser I/O drivers, the drivers for text held in memory, header and keyword
  # scanning. The driver message header is shared with the bus drivers.
  ${CMAKE_CURRENT_LIST_DIR}/bufferdriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canonicalhead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capitalword.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicedriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drivermsg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headercache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helpbuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyworddef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keywordformindex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pseudodriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secondarydriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils.cpp

  # Command definitions: header patterns and their keywords, command records
  # and entries, the parse tree with its command packages.
  ${CMAKE_CURRENT_LIST_DIR}/headerdef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parsetree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pterror.cpp

  # Data types of parameters and responses, and the parameter grammar.
  ${CMAKE_CURRENT_LIST_DIR}/arbasciidto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blockdto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/booldto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chardto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enumdto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enumtable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grammarcheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/heldbytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nondecimaldto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nrfdto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numbertext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numericdto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paramgrammar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stringdto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/suffixdto.cpp

  # The command processor and the commands the server answers itself.
  ${CMAKE_CURRENT_LIST_DIR}/commandcontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errorcontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/localcommands.cpp
)
