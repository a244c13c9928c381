"""An echo WebSocket server of python3-websockets, the client tests' independent peer.

Prints the port it listens on (127.0.0.1, chosen by the system), echoes every
text message of the first connection, then exits when that connection closes
or after 30 seconds, whichever comes first.
"""
import asyncio
import sys

import websockets


async def main():
    done = asyncio.get_running_loop().create_future()

    async def echo(ws, path=None):
        try:
            async for message in ws:
                await ws.send(message)
        finally:
            if not done.done():
                done.set_result(None)

    async with websockets.serve(echo, "127.0.0.1", 0) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        try:
            await asyncio.wait_for(done, 30)
        except asyncio.TimeoutError:
            sys.exit(1)


asyncio.run(main())
