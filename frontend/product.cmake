# The product's names, maker, licence and addresses, once: the windows' code and resource scripts
# (through the configured product.h), the console tool's --version, the version resources, the
# desktop entry, the AppStream description, the manual pages and the packages take them from here,
# and the name, version and one-line description from the project itself.
set(TARNIVO_TITLE "MOLTREX(R) Tarnivo")
set(TARNIVO_MAKER MOLTREX)
set(TARNIVO_COPYRIGHT "Copyright (C) 2005 MOLTREX")
# The licence by its short name, and what it says.
set(TARNIVO_LICENSE freeware)
set(TARNIVO_LICENSE_TEXT "Tarnivo is freeware from MOLTREX.")
# The reverse-DNS id under which the desktop knows the program, its icon and its description.
set(TARNIVO_ID org.example.Tarnivo)
set(TARNIVO_WEB_ADDRESS www.example.org/tarnivo)
set(TARNIVO_EMAIL tarnivo@example.org)
set(TARNIVO_ICQ_NUMBER 123456789)
set(TARNIVO_ICQ_HOST icq.example.com)
