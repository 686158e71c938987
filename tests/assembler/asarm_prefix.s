	.syntax unified
