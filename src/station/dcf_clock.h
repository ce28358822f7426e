// Readers of an external DCF-77 radio clock on a serial port (COM1 to COM4).
//
// Both complete the caller's progress line: on failure they print
// "failed!\n" and, when verbose is non-zero, the warning that explains it;
// on success they print nothing.  Arguments of both:
// com: serial port 1 to 4;
// verbose: non-zero prints the warning and clears *clockAvailable on the
//   failures that say so below;
// hour, minute, second: out, written on success only;
// clockAvailable: in/out, set to 0 only as described, never written otherwise;
// flag: out, the clock's status flag, written on success only.
// Both return 1 on success, 0 on failure.  A port number outside 1 to 4, or
// a port whose BIOS base address is 0, fails with "WARNING: Invalid COM
// port!\n" (clears *clockAvailable) and touches no port.
#pragma once

// A clock clocked bit by bit through DTR (RTS on) that answers on DCD: a
// pulse is DTR off, 7 ms, DTR on, 7 ms, then DCD off is a 1 bit, on a 0 bit.
// A frame is 32 bits: 0-3 the synchronisation pattern 1, 0, 0, 1; 4 set when
// the clock's last reception succeeded; 5 the status flag (flag 1 or 0);
// 8-15 the second, 16-23 the minute, 24-31 the hour, each as a units digit
// then a tens digit of four bits, most significant first.  Without the
// pattern within 285 pulses, the 286th ends the search: "No signal" (clears
// *clockAvailable).  Bit 4 clear: "The last reception ..." (keeps it).
// DTR and RTS are off afterwards.
int ReadDcfClockPulsed(int com, int verbose, int* hour, int* minute, int* second, int* clockAvailable,
                       int* flag);

// A clock that sends 16-byte records at 300 baud: hour, minute and second as
// two ASCII digits each (bytes 0-5), a status byte (14: bit 0 reception
// succeeded, bit 1 last reception succeeded, bit 3 the status flag; flag 8
// or 0) and a carriage return (15).  The UART is left at 300 baud, 8 data
// bits, 2 stop bits, break on, DTR and RTS off.  What the port received
// before the call is dropped, so that the record read is the newest one
// (the clock sends all the time).  Synchronises on the second
// carriage return within 300 polls (10 ms per empty poll): no carriage
// return gives "No data", one "Inconsistent data" (both clear
// *clockAvailable).  A record not complete within 300 further polls, or
// whose last byte is not a carriage return, gives "Inconsistent data"; a
// status without bit 0 or bit 1 its reception warning (these keep it).
int ReadDcfClockSerial(int com, int verbose, int* hour, int* minute, int* second, int* clockAvailable,
                       int* flag);
